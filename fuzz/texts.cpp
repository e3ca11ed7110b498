// The plugin's texts, any bytes: script names looked up in the registry, formatting, the
// log line, the page to a charge's owner, the plugin's own Text and SSGM's host strings.
//
// Input: up to four pieces separated by NULs: a name, a message, a header, a page text.
//
// What must hold: a name finds the watch script exactly when it is "Brask_Tarnwick" in
// any case of its ASCII letters; formatting gives the text, cut at 2047 characters; the
// date is "month-day-year"; the log gets exactly "[hh:mm:ss] header message" when the host
// logs everything; a page reaches the console as "ppage <id> <text>" exactly when that
// fits in 255 characters; texts and host strings give back what was put in.
#include "config/log_writer.h"
#include "config/plugin_host.h"
#include "engine/host_string.h"
#include "engine/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "plugin/exports.h"
#include "rules/c4_rules.h"
#include "standin/script_slots.h"
#include "standin/ssgm_records.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <tuple>

namespace {

LocalTime Fixed_Time() {
    return LocalTime{2011, 3, 5, 9, 5, 3};
}

bool Is_Watch_Script_Name(const std::string& name) {
    static const std::string watch = "brask_tarnwick";
    if (name.size() != watch.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const char lower = c < 128 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
        if (lower != watch[i])
            return false;
    }
    return true;
}

std::string Of(const Text& text) {
    return std::string(text.Chars(), text.Length());
}

// Through the export the server asks for scripts by name.
void Check_Name(const std::string& name) {
    ScriptClass* script = Create_Script(name.c_str());
    fuzz::Check((script != nullptr) == Is_Watch_Script_Name(name),
                "the registry's answer for \"" + name + "\" is wrong");
    if (script)
        standin::Script_Destroy(script, standin::Destroy_Free_Block);
}

void Check_Formatting(const std::string& text, uint32_t numbers) {
    fuzz::Check(Of(Format_String("%s", text.c_str())) == text.substr(0, 2047),
                "formatting changed the text");
    const int month = static_cast<int>(numbers & 0xff) - 64;
    const int day = static_cast<int>((numbers >> 8) & 0xff) - 64;
    const int year = static_cast<int32_t>(numbers);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d-%d-%04d", month, day, year);
    fuzz::Check(std::string(Format_Date(month, day, year)) == expected, "a wrong date");
}

void Check_Log_Line(const std::string& message, const std::string& header, bool log_all) {
    standin::HostSettingsRecord settings;
    settings.Set_File_Log_All(log_all);
    settings.Set_Log_File_Prefix("srv");
    Host_Settings = settings.Record();
    Log_Message(message.c_str(), header.c_str());
    Host_Settings = nullptr;
    const std::string written = fuzz::Read_File("srv_3-5-2011.txt");
    std::remove("srv_3-5-2011.txt");
    const bool logged = log_all || header == "_GAMELOG";
    fuzz::Check(written ==
                    (logged ? ("[09:05:03] " + header + " " + message).substr(0, 2047) + "\n" : ""),
                "the log line is not \"[09:05:03] header message\"");
}

void Check_Page(standin::World& world, const std::string& text) {
    ServerObject owner = world.Add_Soldier(0, 4711);
    ServerObject charge = world.Add_Charge(C4_Remote, owner, nullptr, 0);
    Text message;
    fuzz::Check(message.Assign(text.c_str(), text.size()), "no block for a text");
    fuzz::Check(Of(message) == text && message.Equals(text.c_str(), text.size()),
                "a text does not give back what was put in");
    world.Console_Lines.clear();
    Page_Owner(charge, message);
    const std::string line = "ppage 4711 " + text;
    if (line.size() <= 255)
        fuzz::Check(world.Console_Lines.size() == 1 && world.Console_Lines[0] == line,
                    "the page is not \"ppage <id> <text>\"");
    else
        fuzz::Check(world.Console_Lines.empty(), "a page longer than the console takes was sent");
}

void Check_Host_String(const std::string& first, const std::string& second) {
    standin::HostPluginRecord record;
    HostString& title = Host_String_At(record.Record(), Plugin_Record_Title);
    for (const std::string* text : {&first, &second}) {
        fuzz::Check(Host_String_Assign(title, text->c_str()), "no block for a host string");
        fuzz::Check(record.Title().Text == *text, "SSGM reads another title back");
        fuzz::Check(std::string(Host_String_Text(title)) == *text,
                    "the host string gives another text back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ServerDirectory::Enter();
    std::string rest = fuzz::Bytes(data, size);
    std::string pieces[4];
    for (std::string& piece : pieces)
        std::tie(piece, rest) = fuzz::Split_At_Nul(rest);
    uint32_t numbers = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        numbers = numbers << 8 | data[i];
    {
        fuzz::StandinSession session;
        Set_Local_Time_Source(&Fixed_Time);
        Check_Name(pieces[0]);
        Check_Formatting(pieces[1], numbers);
        Check_Log_Line(pieces[1], pieces[2], true);
        Check_Log_Line(pieces[1], pieces[2], (numbers & 1) != 0);
        Check_Page(session.World(), pieces[3]);
        Check_Host_String(pieces[0], pieces[3]);
        Set_Local_Time_Source(nullptr);
    }
    fuzz::ServerDirectory::Clear();
    return 0;
}

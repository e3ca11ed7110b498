// A tarnwick.ini, any bytes, through the plugin's loading of its settings as a plugin
// start does it (the copy, the server's INI routines, the two reads of every key), then
// the message flags armed and every rule judged on the record that came out.
//
// What must hold: each number is the override section's value, else "General"'s, else 1,
// as the INI reader reads the file; each text likewise, cut at 499 characters (and at a
// NUL), "null" when the key is nowhere; each flag is on exactly when its text is not
// "-1"; the first load writes exactly one change line, with the clock's time; and every
// rule removes and pages exactly as the record says, with no line longer than the
// console takes.
#include "config/c4_rule_settings.h"
#include "config/plugin_host.h"
#include "config/settings_loading.h"
#include "fuzz/fuzz_support.h"
#include "host/server_object.h"
#include "platform/platform.h"
#include "rules/c4_rules.h"
#include "standin/ini.h"
#include "standin/ssgm_records.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr char Override_Section[] = "C&C_Field.mix";

LocalTime Fixed_Time() {
    return LocalTime{2011, 3, 5, 9, 5, 3};
}

// The value the plugin should hold for a key: the override's, else General's, else the
// default, as the server's INI reader sees the file.
const standin::IniEntry* Answer(const standin::IniDocument& ini, const char* key) {
    if (const standin::IniEntry* entry = standin::Find_Ini_Entry(ini, Override_Section, key))
        return entry;
    return standin::Find_Ini_Entry(ini, "General", key);
}

int32_t Expected_Number(const standin::IniDocument& ini, const char* key) {
    const standin::IniEntry* entry = Answer(ini, key);
    return entry ? standin::Ini_Integer(entry->Value) : 1;
}

std::string Expected_Text(const standin::IniDocument& ini, const char* key) {
    const standin::IniEntry* entry = Answer(ini, key);
    std::string value = entry ? entry->Value : "null";
    value = value.substr(0, value.find('\0'));
    return value.substr(0, 499);
}

std::string Of(const Text& text) {
    return std::string(text.Chars(), text.Length());
}

void Check_Record(const standin::IniDocument& ini) {
    const C4RuleSettings& s = *Settings;
    const struct {
        const char* key;
        int32_t value;
    } numbers[] = {{"TimedC4Limit", s.TimedC4Limit},
                   {"RemoteC4Limit", s.RemoteC4Limit},
                   {"TimedC4Stacked", s.TimedC4Stacked},
                   {"RemoteC4Stacked", s.RemoteC4Stacked},
                   {"ActivationWaitTime", s.ActivationWaitTime}};
    for (const auto& n : numbers)
        fuzz::Check(n.value == Expected_Number(ini, n.key),
                    std::string(n.key) + " is " + std::to_string(n.value) + ", the file says " +
                        std::to_string(Expected_Number(ini, n.key)));
    const struct {
        const char* key;
        const Text& text;
        bool enabled;
    } texts[] = {
        {"PPAGE_Message", s.PPAGE_Message, s.PPAGE_Message_Enabled},
        {"TimedC4Limit_Message", s.TimedC4Limit_Message, s.TimedC4Limit_Message_Enabled},
        {"RemoteC4Limit_Message", s.RemoteC4Limit_Message, s.RemoteC4Limit_Message_Enabled},
        {"TimedC4Stacked_Message", s.TimedC4Stacked_Message, s.TimedC4Stacked_Message_Enabled},
        {"RemoteC4Stacked_Message", s.RemoteC4Stacked_Message, s.RemoteC4Stacked_Message_Enabled}};
    for (const auto& t : texts) {
        const std::string text = Of(t.text);
        fuzz::Check(text.size() == std::strlen(t.text.Chars()),
                    std::string(t.key) + " holds a NUL inside its length");
        fuzz::Check(text == Expected_Text(ini, t.key), std::string(t.key) + " is \"" + text +
                                                           "\", the file says \"" +
                                                           Expected_Text(ini, t.key) + "\"");
        fuzz::Check(t.enabled == (text != "-1"), std::string(t.key) + "'s flag is wrong");
    }
}

// One charge judged in a world of its own: removed or not, paged or not, as the record
// says.
struct Case {
    const char* name;
    C4Kind kind;
    bool on_own_charge;   // else on an empty vehicle of the owner's team
    bool opposing_target; // the target belongs to the other team: always stays
};

void Judge(standin::World& world, const Case& c, PlayerId owner_id) {
    const C4RuleSettings& s = *Settings;
    ServerObject owner = world.Add_Soldier(0, owner_id);
    const int32_t target_team = c.opposing_target ? 1 : 0;
    ServerObject target = c.on_own_charge ? world.Add_Charge(c.kind, owner, nullptr, target_team)
                                          : world.Add_Vehicle(target_team, 2);
    ServerObject charge = world.Add_Charge(c.kind, owner, target, 0);

    bool removed = false;
    const Text* page = nullptr;
    bool paged = false;
    if (!c.opposing_target) {
        if (c.kind == C4_Third && !c.on_own_charge) {
            removed = true, page = &s.PPAGE_Message, paged = s.PPAGE_Message_Enabled;
        } else if (c.kind == C4_Remote) {
            const int32_t limit = c.on_own_charge ? s.RemoteC4Stacked : s.RemoteC4Limit;
            removed = 1 > limit;
            page = c.on_own_charge ? &s.RemoteC4Stacked_Message : &s.RemoteC4Limit_Message;
            paged = c.on_own_charge ? s.RemoteC4Stacked_Message_Enabled
                                    : s.RemoteC4Limit_Message_Enabled;
        } else if (c.kind == C4_Timed) {
            const int32_t limit = c.on_own_charge ? s.TimedC4Stacked : s.TimedC4Limit;
            removed = 1 > limit;
            page = c.on_own_charge ? &s.TimedC4Stacked_Message : &s.TimedC4Limit_Message;
            paged =
                c.on_own_charge ? s.TimedC4Stacked_Message_Enabled : s.TimedC4Limit_Message_Enabled;
        }
    }
    std::string expected_line;
    if (removed && paged) {
        expected_line = "ppage " + std::to_string(owner_id) + " " + Of(*page);
        if (expected_line.size() > 255)
            expected_line.clear();
    }

    world.Console_Lines.clear();
    world.Removed_Charges.clear();
    Check_C4_Placement(charge);
    const std::string name = c.name;
    fuzz::Check(world.Removed_Charges.size() == (removed ? 1u : 0u),
                name + (removed ? ": the charge stayed" : ": the charge was removed"));
    if (removed)
        fuzz::Check(world.Removed_Charges[0] == charge, name + ": another charge was removed");
    if (expected_line.empty())
        fuzz::Check(world.Console_Lines.empty(),
                    name + ": a line was sent: " +
                        (world.Console_Lines.empty() ? "" : world.Console_Lines[0]));
    else
        fuzz::Check(world.Console_Lines.size() == 1 && world.Console_Lines[0] == expected_line,
                    name + ": not the page \"" + expected_line + "\"");
}

void Judge_Every_Rule(standin::World& world) {
    const Case cases[] = {
        {"third kind on an empty vehicle", C4_Third, false, false},
        {"remote on an empty vehicle", C4_Remote, false, false},
        {"timed on an empty vehicle", C4_Timed, false, false},
        {"remote on a charge", C4_Remote, true, false},
        {"timed on a charge", C4_Timed, true, false},
        {"third kind on a charge", C4_Third, true, false},
        {"remote on the other team's vehicle", C4_Remote, false, true},
    };
    PlayerId id = 10;
    for (const Case& c : cases)
        Judge(world, c, id++); // a player each, so no case counts another's charges
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ServerDirectory::Enter();
    const std::string file = fuzz::Bytes(data, size);
    fuzz::Write_File("tarnwick.ini", file);
    std::istringstream in(file);
    const standin::IniDocument ini = standin::Parse_Ini(in);
    {
        fuzz::StandinSession session;
        standin::HostSettingsRecord host_settings;
        host_settings.Set_File_Log_All(true);
        host_settings.Set_Log_File_Prefix("srv");
        standin::HostContextRecord host_context{Override_Section};
        Host_Settings = host_settings.Record();
        Host_Context = host_context.Record();
        Set_Local_Time_Source(&Fixed_Time);

        Settings = new C4RuleSettings;
        fuzz::Check(Settings != nullptr, "no settings record");
        Load_Settings();
        Set_Message_Flags();
        Check_Record(ini);
        // A fresh record holds 1 in every number and empty texts: a load that reads
        // anything else writes one change line, and only one.
        const C4RuleSettings& s = *Settings;
        const bool changed =
            s.TimedC4Limit != 1 || s.RemoteC4Limit != 1 || s.TimedC4Stacked != 1 ||
            s.RemoteC4Stacked != 1 || s.ActivationWaitTime != 1 || s.PPAGE_Message.Length() ||
            s.TimedC4Limit_Message.Length() || s.RemoteC4Limit_Message.Length() ||
            s.TimedC4Stacked_Message.Length() || s.RemoteC4Stacked_Message.Length();
        const std::string line =
            "[09:05:03] _GENERAL New settings detected and loaded from tarnwick.ini!\n";
        fuzz::Check(fuzz::Read_File("srv_3-5-2011.txt") == (changed ? line : ""),
                    changed ? "the load did not write exactly its one change line"
                            : "a load that changed nothing wrote a change line");
        Judge_Every_Rule(session.World());

        delete Settings;
        Settings = nullptr;
        Set_Local_Time_Source(nullptr);
        Host_Settings = nullptr;
        Host_Context = nullptr;
    }
    fuzz::ServerDirectory::Clear();
    return 0;
}

/*
 * Chooses the settings source in this order: a command-line file, the scenario's inline lines, the
 * scenario's file, or none. Prepare reads the bytes into text_ and checks them against the chosen
 * section; Write_File later writes those same bytes, and Described reports them. Prepare must run
 * before either of the other two, since they read what it sets.
 */
#include "sim/match/match_settings.h"

#include "sim/text/system_path.h"

#include <filesystem>
#include <fstream>

namespace sim {

bool MatchSettings::Prepare(const Scenario& scenario, const MatchOptions& options,
                            std::string& error) {
    // Has_Section decides, not the text, so a section given on the command line wins even when it
    // is empty.
    section_ = options.Has_Section ? options.Section : scenario.Section;
    std::string path;
    if (!options.Settings_File.empty()) {
        path = options.Settings_File;
        source_ = path;
    } else if (scenario.Inline_Settings) {
        for (const std::string& line : scenario.Ini_Lines)
            text_ += line + "\n";
        has_file_ = true;
        source_ = "written in " + scenario.File;
    } else if (!scenario.Settings_File.empty()) {
        std::filesystem::path file = Path_From_System(scenario.Settings_File);
        // A relative path is resolved from the scenario file's folder, not the current directory.
        // For example, "sets/a.ini" named in "maps/x.scn" becomes "maps/sets/a.ini".
        if (file.is_relative())
            file = Path_From_System(scenario.File).parent_path() / file;
        path = System_Text(file.lexically_normal());
        source_ = path;
    } else {
        source_ = "none (every key takes its default)";
    }
    if (!path.empty()) {
        std::string why;
        if (!Read_Settings_Bytes(path, text_, why)) {
            // Only a file the scenario names gets the scenario's line in front of the reason; a
            // command-line file gets the reason alone.
            error = scenario.Settings_File.empty() || !options.Settings_File.empty()
                        ? why
                        : To_String(scenario.Settings_At) + ": " + why;
            return false;
        }
        has_file_ = true;
    }
    // With no file, an empty INI document is checked, so every key reports its default.
    report_ = has_file_ ? Check_Settings_Bytes(text_, section_, SettingsReading::As_Written)
                        : Check_Settings(standin::IniDocument{}, section_);
    return true;
}

void MatchSettings::Write_File() const {
    // The bytes are written unchanged and in binary mode, so the plugin reads exactly what was
    // checked.
    if (has_file_)
        std::ofstream("tarnwick.ini", std::ios::binary) << text_;
}

Event MatchSettings::Described() const {
    Event e{"settings", -1, "settings: " + source_};
    e.Text += section_.empty() ? ", no override section"
                               : ", override section [" + section_ + "]" +
                                     (report_.Section_Found ? "" : " (not in the file)");
    std::string values;
    // Only integer keys are listed in the readable text, but every key becomes a field below.
    for (const EffectiveSetting& v : report_.Values)
        if (v.Key->Kind == KeyKind::Integer)
            values += std::string(values.empty() ? "" : ", ") + v.Key->Name + " " + v.Text;
    e.Text += "\n" + values;
    e.Fields = {Text_Field("source", source_), Text_Field("section", section_)};
    for (const EffectiveSetting& v : report_.Values)
        e.Fields.push_back(v.Key->Kind == KeyKind::Integer ? Number_Field(v.Key->Name, v.Number)
                                                           : Text_Field(v.Key->Name, v.Text));
    std::vector<std::string> findings;
    for (const Finding& f : report_.Findings) {
        // Notes are left out. Errors and warnings are prefixed with their line when that line is
        // nonzero.
        if (f.Level == Severity::Note)
            continue;
        findings.push_back((f.Level == Severity::Error ? "error: " : "warning: ") +
                           (f.Line ? "line " + std::to_string(f.Line) + ": " : "") + f.Text);
        e.Text += "\n" + findings.back();
    }
    e.Fields.push_back(Texts_Field("findings", findings));
    return e;
}

} // namespace sim

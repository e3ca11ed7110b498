/*
 * Records where a scenario's settings come from and which override section applies, writing into
 * the Scenario the reader fills. The source is either a file or inline 'ini' lines, never both,
 * and each method refuses a second source, naming where the first was given.
 */
#include "sim/scenario/settings_statements.h"

namespace sim {

void SettingsStatements::Settings() {
    std::string path;
    if (!statement_.Take(path, "the settings file's path") || !statement_.End_Of_Statement())
        return;
    if (scenario_.Inline_Settings || !scenario_.Settings_File.empty()) {
        statement_.Error("the settings are given already (at " + To_String(scenario_.Settings_At) +
                         ")");
        return;
    }
    scenario_.Settings_File = path;
    scenario_.Settings_At = statement_.At();
}

void SettingsStatements::Ini(const std::string& text) {
    if (!scenario_.Settings_File.empty()) {
        statement_.Error("the settings come from a file already (at " +
                         To_String(scenario_.Settings_At) +
                         "); 'ini' lines write them here instead");
        return;
    }
    // Only the first 'ini' line sets Settings_At, so a later conflict points at where the inline
    // settings began.
    if (!scenario_.Inline_Settings)
        scenario_.Settings_At = statement_.At();
    scenario_.Inline_Settings = true;
    scenario_.Ini_Lines.push_back(text);
}

void SettingsStatements::Section() {
    std::string name;
    if (!statement_.Take(name, "the override section's name") || !statement_.End_Of_Statement())
        return;
    // A second section line is refused even when it repeats the same name.
    if (scenario_.Has_Section) {
        statement_.Error("the override section is given already");
        return;
    }
    scenario_.Has_Section = true;
    scenario_.Section = name;
}

} // namespace sim

// The settings a match is played with: a settings file named on the command line, the
// scenario's own `ini` lines, the scenario's settings file, or none (every key takes its
// default); read the way the plugin reads them, with the override section the plugin host
// names, and told at the start of the timeline.
#pragma once

#include "sim/check/settings_check.h"
#include "sim/scenario/scenario.h"
#include "sim/text/timeline.h"

#include <string>

namespace sim {

// What the command line puts in place of the scenario's own settings.
struct MatchOptions {
    std::string Settings_File; // replaces the scenario's settings when not empty
    bool Has_Section = false;  // replaces the scenario's override section
    std::string Section;
};

class MatchSettings {
  public:
    // Finds and reads the settings; false, with the reason (and the scenario's line that
    // names the file), when the file cannot be read.
    bool Prepare(const Scenario& scenario, const MatchOptions& options, std::string& error);
    // The settings file in the working directory, as the plugin will read it; none when
    // the match has no settings.
    void Write_File() const;

    const std::string& Section() const { return section_; }
    const SettingsReport& Report() const { return report_; }
    // Where the settings come from, the override section, every value and the findings.
    Event Described() const;

  private:
    std::string section_;
    std::string text_;
    bool has_file_ = false;
    std::string source_;
    SettingsReport report_;
};

} // namespace sim

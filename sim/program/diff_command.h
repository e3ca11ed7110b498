// `tarnwick-sim diff OLD NEW [--section NAME] [--dll FILE] [--json]`: what deploying NEW in
// place of OLD changes for the players (sim/diff/settings_diff.h), as lines or as JSON.
#pragma once

#include "harness/plugin_source.h"

#include <ostream>
#include <string>
#include <vector>

namespace sim {

// 0 when nothing a player could see changes, 1 when something does, 2 when the two cannot
// be compared: a file cannot be read, the plugin cannot be loaded, or it did something
// besides judging while the tables were played.
int Diff_Command(harness::PluginSource& plugin, const std::string& old_file,
                 const std::string& new_file, bool has_section, const std::string& section,
                 bool json, std::ostream& out, std::ostream& err);

// The command line after the program's name, "diff" first; 2 for arguments it does not take.
int Diff_Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sim

// `tarnwick-sim rules [--ini FILE] [--section NAME] [--html FILE] [--dll FILE]`: the rules
// as the plugin applies them under these settings, as a table (sim/rules/rules_table.h) printed
// as text, and written as an HTML page when asked.
#pragma once

#include "harness/plugin_source.h"
#include "sim/match/match_settings.h"

#include <ostream>
#include <string>
#include <vector>

namespace sim {

// The table on a plugin: 0 when it was made, 1 when the plugin did something besides
// judging (blocks not given back, removals outside a judgement), 2 when the matches cannot
// be played (the settings file cannot be read, the plugin cannot be loaded) or the page
// cannot be written; what went wrong goes to `err`, as `play` tells it.
int Rules_Command(harness::PluginSource& plugin, const MatchOptions& options,
                  const std::string& html_file, std::ostream& out, std::ostream& err);

// The command line after the program's name, "rules" first: the options, then the table on
// the DLL they name (by default the one `play` loads). 2 for arguments it does not take.
int Rules_Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace sim

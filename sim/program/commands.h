// The simulator's two commands, as `tarnwick-sim` runs them.
#pragma once

#include "harness/plugin_source.h"
#include "sim/match/match.h"

#include <ostream>
#include <string>

namespace sim {

// The commands and their options, as `tarnwick-sim` with no arguments prints them.
void Print_Usage(std::ostream& out);

// `tarnwick-sim check FILE [--section NAME] [--json]`: the value the plugin will use for
// every key and where it comes from, and what is wrong or doubtful in the file, as lines
// or as one JSON document. Returns 0 (warnings included), or 1 when the file has errors or
// cannot be read.
int Check_Command(const std::string& path, bool has_section, const std::string& section, bool json,
                  std::ostream& out);

// The exit code of `tarnwick-sim play` for a match: 0 when everything held, 1 when an
// expectation failed or the plugin misbehaved, 2 when the match could not be played.
int Exit_Code(const MatchResult& result);

// `tarnwick-sim play SCENARIO ...` on a plugin: the match's timeline. Returns Exit_Code of
// the match, or 2 for a scenario with errors (each reported with its file and line; as
// JSON, each an "error" event on `out`).
int Play_Command(const std::string& scenario_path, harness::PluginSource& plugin,
                 const MatchOptions& options, bool json, std::ostream& out, std::ostream& err);

// The whole program: arguments as main receives them. `--version` prints the plugin's
// version, which the simulator shares.
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace sim

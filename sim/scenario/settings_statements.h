// A scenario's settings lines: `settings PATH` names a settings file, `ini TEXT` lines
// write one in the scenario itself (one way or the other, not both), and `section NAME`
// names the override section.
#pragma once

#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_statement.h"

#include <string>

namespace sim {

class SettingsStatements : StatementReader {
  public:
    using StatementReader::StatementReader;

    void Settings();
    // The text after 'ini', taken as written: the settings file's own syntax.
    void Ini(const std::string& text);
    void Section();
};

} // namespace sim

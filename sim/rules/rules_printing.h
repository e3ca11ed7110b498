// The rules table as an operator reads it: as text that fits a terminal of about 100
// columns, and as one self-contained HTML page (inline style, no outside references) with
// the same table in colour, its legend and the settings it was made from. Both show owners
// of the two teams on one line where the plugin treated them alike and on two where not,
// the three counts of a kind as one cell where they came out alike, and each page by a
// letter whose exact text the legend gives.
#pragma once

#include "sim/rules/rules_table.h"

#include <ostream>

namespace sim {

void Print_Rules_Text(std::ostream& out, const RulesTable& table);
void Print_Rules_Html(std::ostream& out, const RulesTable& table);

} // namespace sim

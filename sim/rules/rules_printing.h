// The rules table as an operator reads it: as text that fits a terminal of about 100
// columns, and as one self-contained HTML page (inline style, no outside references) with
// the same table in colour, its legend and the settings it was made from. Both show owners
// of the two teams on one line where the plugin treated them alike and on two where not,
// the three counts of a kind as one cell where they came out alike, and each page by a
// letter whose exact text the legend gives.
#pragma once

#include "sim/rules/rules_table.h"

#include <ostream>
#include <string>

namespace sim {

// A row's and a column's words in the table: "empty vehicle", "beyond".
std::string Row_Label(const TableRow& row);
const char* Level_Label(CountLevel level);
// What a row's charge sticks to, and whose it is where the teams' owners differ: "on the
// own team's empty vehicle, owner Nod"; `owner` -1 where the owners of both teams share it.
std::string Row_Place(const TableRow& row, int owner);

void Print_Rules_Text(std::ostream& out, const RulesTable& table);
void Print_Rules_Html(std::ostream& out, const RulesTable& table);

} // namespace sim

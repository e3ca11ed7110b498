// What `tarnwick-sim diff` prints of a comparison of two settings files: readable lines, or
// one JSON document with the same facts for a program to read.
#pragma once

#include "sim/diff/settings_diff.h"

#include <ostream>

namespace sim {

void Print_Diff_Text(std::ostream& out, const SettingsDiff& diff);
void Print_Diff_Json(std::ostream& out, const SettingsDiff& diff);

} // namespace sim

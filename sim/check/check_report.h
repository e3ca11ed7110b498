// What `tarnwick-sim check` prints of a settings report: readable lines, or one JSON
// document with the same facts for a program to read.
#pragma once

#include "sim/check/settings_check.h"

#include <ostream>
#include <string>

namespace sim {

// The readable lines print every finding up to this many; the errors after them still, and
// a line counts the rest.
constexpr size_t Findings_Shown = 100;

// "1 error", "3 errors".
std::string Counted(size_t n, const char* one, const char* many);

// `section_given`: whether the command line named an override section.
void Print_Check_Text(std::ostream& out, const std::string& path, bool section_given,
                      const SettingsReport& report);
void Print_Check_Json(std::ostream& out, const std::string& path, bool section_given,
                      const SettingsReport& report);
// A file that could not be read at all: its one error.
void Print_Check_Failure_Json(std::ostream& out, const std::string& path, const std::string& error);

} // namespace sim

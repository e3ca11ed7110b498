// How the simulator writes what a scenario names (a name in single quotes, a kind of
// charge by the word scenarios use for it) and compares names written in any letter case.
#pragma once

#include "host/server_object.h"

#include <string>

namespace sim {

// 'name'
std::string Quoted(const std::string& name);

// "remote", "timed" or "proximity".
const char* Kind_Name(C4Kind kind);

// An argument of a command line the simulator prints, as it must be typed to reach the
// program as one, the same in sh and in cmd: in double quotes when it holds a blank or a
// character either shell takes for its own (`&` ends a command in cmd).
std::string Quoted_Argument(const std::string& arg);

// ASCII letters match in either case; every other byte must be equal.
bool Equal_Ignoring_Case(const char* a, const char* b);

} // namespace sim

// How the simulator's messages write what a scenario names: a name in single quotes, and a
// kind of charge by the word scenarios use for it.
#pragma once

#include "host/server_object.h"

#include <string>

namespace sim {

// 'name'
std::string Quoted(const std::string& name);

// "remote", "timed" or "proximity".
const char* Kind_Name(C4Kind kind);

} // namespace sim

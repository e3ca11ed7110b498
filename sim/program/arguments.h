// What the commands share of reading their command lines: a call for help, and the words
// that say what went wrong with an argument.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

// "--help", "-h" or "/?" (the Windows way).
bool Asks_For_Help(const std::string& arg);

// The DLL a `--dll` names, as an absolute path in the system's form: the matches run in a
// working folder of their own, so the path must not depend on where the program started.
std::string Dll_Argument(const std::string& arg);

// "tarnwick-sim: unexpected 'ARG' for COMMAND", for args[at] (args[0] is the command); an
// argument that reads as the rest of a path or name with a blank in it, after its start,
// gets the hint to quote all of it.
std::string Unexpected_Argument(const std::vector<std::string>& args, size_t at);

} // namespace sim

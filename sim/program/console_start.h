// A start of tarnwick-sim.exe by a double-click in Windows' Explorer: Windows then makes a
// console for the program alone and closes it as soon as the program ends, so the usage
// would flash by unread. Such a start says what the tool is and how to run it from a
// Command Prompt, and waits for Enter.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

namespace sim {

// The processes attached to this program's console: 1 when the console was made for it
// alone; 0 where the system has no such count (not Windows) or there is no console.
size_t Console_Process_Count();

// Started by a double-click: no arguments, and a console of its own.
bool Started_By_Double_Click(int argc, size_t console_processes);

// The usage, a line saying this is a console tool and how to open a Command Prompt in the
// program's folder, then a wait for Enter (or the end of the input). Returns the exit code.
int Double_Click_Start(std::ostream& out, std::istream& in);

} // namespace sim

// Elsewhere a terminal takes the system's form, which is what the program has.
#include "sim/program/console_output.h"

namespace sim {

void Follow_Console_Code_Page() {}

} // namespace sim

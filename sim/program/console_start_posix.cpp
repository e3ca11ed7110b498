// Elsewhere than on Windows a program is started from a terminal or by another program.
#include "sim/program/console_start.h"

namespace sim {

size_t Console_Process_Count() {
    return 0;
}

} // namespace sim

/*
 * Counts the processes attached to this console via GetConsoleProcessList.
 */
#include "sim/program/console_start.h"

#include <windows.h>

namespace sim {

size_t Console_Process_Count() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2);
}

} // namespace sim

// What the loader's KERNEL32 (kernel32_posix.cpp) records for its user to look at.
#pragma once

#include <vector>

namespace winload {

// The module handles given to DisableThreadLibraryCalls, in call order.
const std::vector<const void*>& Thread_Calls_Disabled();
void Clear_Thread_Calls_Disabled();

} // namespace winload

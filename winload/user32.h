// What the loader's USER32 (user32_posix.cpp) lets its user decide: where the message
// boxes of a loaded DLL go.
#pragma once

namespace winload {

// MessageBoxA's form (WINAPI); its answer is the DLL's.
using Message_Box_Handler_Fn = int(__attribute__((stdcall)) *)(void* owner, const char* text,
                                                               const char* caption, unsigned style);
// Every MessageBoxA of a loaded DLL goes to `handler` from now on; null writes the box to
// standard error and answers IDOK.
void Set_Message_Box_Handler(Message_Box_Handler_Fn handler);

} // namespace winload

// The calling thread's Windows thread environment block, which code built for Windows
// reaches through the FS segment (thread_environment_posix.cpp).
#pragma once

#include <cstdint>

namespace winload {

// Gives the calling thread its environment block; done once per thread, before the first
// call into a loaded DLL.
void Ensure_Thread_Environment();
// A static TLS index of the calling thread for a module's TLS block (which stays the
// caller's), or 64 when all are taken; and its release, which answers the block.
uint32_t Allocate_Static_Tls(void* block);
void* Release_Static_Tls(uint32_t index);

} // namespace winload

// The Windows a loaded DLL sees: the functions it imports, each served by the shim of its
// DLL (one file per DLL: kernel32_posix.cpp, user32_posix.cpp, msvcrt_posix.cpp). The
// loader points each import address table entry at one of these.
#pragma once

namespace winload {

// The implementation of `function` of `dll` (its name in any letter case, with or without
// ".dll"), or null when no shim serves it. For data imports (msvcrt's `_iob`,
// `__mb_cur_max`) the address of the datum.
const void* Windows_Import(const char* dll, const char* function);

// Tells every shim that the loaded module whose image spans [image_begin, image_end) is
// being unloaded, after its detach handlers ran: msvcrt runs, last registered first, the
// functions the module registered through `_onexit` or `atexit`, as its C runtime would
// when it shuts down.
void Windows_Module_Unloaded(const void* image_begin, const void* image_end);

} // namespace winload

// What a shim file needs: one file per Windows DLL that the loader serves
// (kernel32_posix.cpp, user32_posix.cpp, msvcrt_posix.cpp), each with the functions a
// loaded DLL imports from it, implemented over this process's own C library, and a table
// of them by name, which the loader's import resolution consults (windows_api_posix.cpp).
// Every function of a shim is called from DLL code built for Windows, which keeps the
// stack aligned only to 4 bytes, so each one realigns it before it calls into this
// process's C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// WINAPI functions (KERNEL32, USER32) and the C runtime's (msvcrt, cdecl).
#define WINAPI_IMPL __attribute__((stdcall, force_align_arg_pointer))
#define CRT_IMPL __attribute__((force_align_arg_pointer))

namespace winload {

using BOOL = int;
using DWORD = uint32_t;
using WCHAR = uint16_t; // Windows' wide characters are UTF-16 units

// A served import: its name, and the address the import address table gets (the
// function, or for a data import such as msvcrt's `_iob` the datum).
struct ServedImport {
    const char* Name;
    const void* Address;
};

// One Windows DLL as a shim serves it.
struct ServedDll {
    const char* Name; // without ".dll"; a DLL is named in any letter case, with or without it
    const ServedImport* Imports;
    size_t Count;
    // Called, when set, as a loaded module whose image spans [image_begin, image_end) is
    // unloaded, after its detach handlers: what it left with this DLL goes with it.
    void (*Module_Unloaded)(const void* image_begin, const void* image_end);
};

template <size_t N>
constexpr ServedDll Serve_Dll(const char* name, const ServedImport (&imports)[N],
                              void (*module_unloaded)(const void*, const void*) = nullptr) {
    return ServedDll{name, imports, N, module_unloaded};
}

// A function's address as the import address table holds it.
template <class Fn> const void* Address(Fn* fn) {
    const void* a;
    static_assert(sizeof a == sizeof fn, "function and data pointers of one size");
    std::memcpy(&a, &fn, sizeof a);
    return a;
}

// The shims, one per file.
extern const ServedDll Kernel32_Shim;
extern const ServedDll User32_Shim;
extern const ServedDll Msvcrt_Shim;

} // namespace winload

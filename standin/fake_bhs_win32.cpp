// Windows: the fake is a DLL beside the program (the loader looks in the program's folder
// first), loaded as SSGM loads bhs.dll.
#include "standin/fake_bhs.h"

#include "host/calling.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace standin {

void* Open_Fake_Bhs(BhsExports exports) {
    const char* name = exports == BhsExports::All ? TARNWICK_FAKE_BHS : TARNWICK_FAKE_BHS_PARTIAL;
    HMODULE module = LoadLibraryA(name);
    if (!module) {
        std::fprintf(stderr, "fake bhs: %s cannot be loaded (Windows error %lu)\n", name,
                     GetLastError());
        std::abort();
    }
    return module;
}

void* Exported_Function(void* module, const char* name) {
    if (!module || !name)
        return nullptr;
    return Bit_Cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void* Module_Without_Bhs_Functions() {
    // KERNEL32 exports none of the names.
    return GetModuleHandleA("kernel32.dll");
}

} // namespace standin

// The loader's import resolution over the shims: each shim file serves one Windows DLL and
// registers its own functions in its table (shim.h), so serving one more import of a DLL
// already served touches its shim file alone.
#include "winload/windows_api.h"

#include "winload/shim.h"

#include <cstring>
#include <strings.h>

namespace winload {

namespace {

// The DLLs served, one shim each.
const ServedDll* const Shims[] = {&Kernel32_Shim, &User32_Shim, &Msvcrt_Shim};

bool Names_Library(const char* dll, const char* library) {
    const size_t n = std::strlen(library);
    return strncasecmp(dll, library, n) == 0 && (dll[n] == 0 || strcasecmp(dll + n, ".dll") == 0);
}

const void* Find(const ServedDll& shim, const char* name) {
    for (size_t i = 0; i < shim.Count; ++i)
        if (std::strcmp(shim.Imports[i].Name, name) == 0)
            return shim.Imports[i].Address;
    return nullptr;
}

} // namespace

const void* Windows_Import(const char* dll, const char* function) {
    if (!dll || !function)
        return nullptr;
    for (const ServedDll* shim : Shims)
        if (Names_Library(dll, shim->Name))
            return Find(*shim, function);
    return nullptr;
}

void Windows_Module_Unloaded(const void* image_begin, const void* image_end) {
    for (const ServedDll* shim : Shims)
        if (shim->Module_Unloaded)
            shim->Module_Unloaded(image_begin, image_end);
}

} // namespace winload

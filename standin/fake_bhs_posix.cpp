// Linux: the fake is a shared object of this process, opened with dlopen.
#include "standin/fake_bhs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace standin {

void* Open_Fake_Bhs(BhsExports exports) {
    void* module =
        dlopen(exports == BhsExports::All ? TARNWICK_FAKE_BHS : TARNWICK_FAKE_BHS_PARTIAL,
               RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "fake bhs: %s\n", dlerror());
        std::abort();
    }
    return module;
}

void* Exported_Function(void* module, const char* name) {
    return module && name ? dlsym(module, name) : nullptr;
}

void* Module_Without_Bhs_Functions() {
    // The maths library and what it depends on define none of the names.
    static void* const module = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    return module;
}

} // namespace standin

// USER32 as far as a loaded DLL uses it: MessageBoxA, which a Linux process cannot show.
// The box goes to the handler that whoever drives the DLL set (user32.h), or else to
// standard error, and is answered as a user who dismisses it would.
#include "winload/user32.h"

#include "winload/shim.h"

#include <cstdio>

namespace winload {

namespace {

constexpr int Id_Ok = 1; // IDOK

Message_Box_Handler_Fn handler = nullptr;

WINAPI_IMPL int Message_Box_A(void* owner, const char* text, const char* caption, unsigned style) {
    if (handler)
        return handler(owner, text, caption, style);
    std::fprintf(stderr, "[message box] %s: %s\n", caption ? caption : "", text ? text : "");
    return Id_Ok;
}

const ServedImport User32_Imports[] = {
    {"MessageBoxA", Address(&Message_Box_A)},
};

} // namespace

extern const ServedDll User32_Shim = Serve_Dll("user32", User32_Imports);

void Set_Message_Box_Handler(Message_Box_Handler_Fn new_handler) {
    handler = new_handler;
}

} // namespace winload

#include "harness/dll_library.h"
#include "harness/plugin_source.h"

#include "host/calling.h"
#include "standin/message_boxes.h"
#include "winload/loaded_module.h"

#include <windows.h>

namespace harness {

namespace {

// Why Windows would not load a DLL, in plain words, its number kept in brackets for a
// search: the common ones as an operator meets them, the rest as the system words them.
std::string Load_Error(const std::string& path, DWORD code) {
    const std::string number = " (Windows error " + std::to_string(code) + ")";
    switch (code) {
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return "is not a 32-bit Windows DLL" + number;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
        // The same error when the DLL is there but a DLL it imports is not.
        return (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES
                    ? "not found"
                    : "found, but a DLL it needs is not") +
               number;
    case ERROR_DLL_INIT_FAILED:
        return "refused to start (its entry point failed)" + number;
    default:
        break;
    }
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == '.' || text[length - 1] == ' '))
        --length;
    return "cannot be loaded" + (length ? ": " + std::string(text, length) : std::string()) +
           number;
}

} // namespace

void* Open_Library(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        error = path + ": " + Load_Error(path, GetLastError());
    return library;
}

void* Library_Export(void* library, const char* name) {
    return Bit_Cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Close_Library(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

const void* Library_Symbol(void* library, const char* name) {
    return winload::Loaded_Module_Symbol(library, name);
}

bool Record_Message_Boxes_Of(void* library) {
    return winload::Redirect_Loaded_Module_Import(
        library, "USER32.dll", "MessageBoxA", Bit_Cast<const void*>(&standin::Record_Message_Box));
}

std::string Default_Dll_Path() {
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program, length < sizeof program ? length : 0);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + "Tarnwick.dll";
}

} // namespace harness

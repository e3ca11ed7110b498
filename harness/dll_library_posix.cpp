/*
 * Linux side of dll_library.h: every call passes the library pointer, a winload::PeModule, to the
 * PE loader of winload/.
 */
#include "harness/dll_library.h"
#include "harness/plugin_source.h"

#include "standin/message_boxes.h"
#include "winload/pe_loader.h"
#include "winload/user32.h"

namespace harness {

void* Open_Library(const std::string& path, std::string& error) {
    // Set before the load, because the DLL's entry point runs during it.
    winload::Set_Message_Box_Handler(&standin::Record_Message_Box);
    return winload::Load_Pe_Module(path, error);
}

void* Library_Export(void* library, const char* name) {
    return winload::Pe_Module_Export(static_cast<winload::PeModule*>(library), name);
}

void Close_Library(void* library) {
    winload::Unload_Pe_Module(static_cast<winload::PeModule*>(library));
}

const void* Library_Symbol(void* library, const char* name) {
    return winload::Pe_Module_Symbol(static_cast<winload::PeModule*>(library), name);
}

// Open_Library has already routed the message boxes to the recorder.
bool Record_Message_Boxes_Of(void*) {
    return true;
}

std::string Default_Dll_Path() {
    return TARNWICK_DEFAULT_DLL;
}

} // namespace harness

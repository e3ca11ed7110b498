// Linux: the stand-in's PE loader keeps the DLL's file, and its USER32 records every
// message box already.
#include "tests/binary/loaded_dll.h"

#include "standin/pe_loader.h"

const void* Loaded_Dll_Symbol(void* library, const char* name) {
    return standin::Pe_Module_Symbol(static_cast<standin::PeModule*>(library), name);
}

bool Record_Message_Boxes_Of(void*) {
    return true;
}

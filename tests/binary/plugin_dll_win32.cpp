// Windows: the system loaded the DLL; its symbols are read from its file, and its import
// of MessageBoxA is pointed at the recorder.
#include "tests/binary/loaded_dll.h"

#include "host/calling.h"
#include "standin/loaded_module.h"
#include "standin/message_boxes.h"

const void* Loaded_Dll_Symbol(void* library, const char* name) {
    return standin::Loaded_Module_Symbol(library, name);
}

bool Record_Message_Boxes_Of(void* library) {
    return standin::Redirect_Loaded_Module_Import(
        library, "USER32.dll", "MessageBoxA", Bit_Cast<const void*>(&standin::Record_Message_Box));
}

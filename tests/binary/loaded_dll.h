// What the plugin scenarios need of the real Tarnwick.dll beyond loading it as
// tarnwick-sim does (sim/dll_library.h), one implementation per platform: on Linux the
// stand-in's PE loader has both at hand (plugin_dll_posix.cpp); on Windows the system
// loaded the DLL, and its file tells the rest (plugin_dll_win32.cpp).
#pragma once

// The address, in the loaded library, of a symbol of the DLL file's COFF symbol table
// (e.g. "_ExeKind"), or null where it has none.
const void* Loaded_Dll_Symbol(void* library, const char* name);

// The library's message boxes go to the stand-in's recorder (standin/message_boxes.h).
// False where they cannot be made to.
bool Record_Message_Boxes_Of(void* library);

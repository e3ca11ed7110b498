// Loading a Windows DLL into this process, one implementation per platform: on Linux the
// PE loader of winload/ (its shims of KERNEL32, USER32 and msvcrt under the DLL), on
// Windows the system's own loader. Either runs the DLL's entry point at load and unload.
#pragma once

#include <string>

namespace harness {

// The loaded library, or null with the reason. On Linux the library's message boxes go to
// the stand-in's recorder (standin/message_boxes.h): the process has no screen.
void* Open_Library(const std::string& path, std::string& error);
void* Library_Export(void* library, const char* name); // null when it has none
void Close_Library(void* library);

// The address, in the loaded library, of a symbol of the DLL file's COFF symbol table
// (e.g. "_ExeKind"), or null where it has none. On Linux the loader keeps the file; on
// Windows it is read again.
const void* Library_Symbol(void* library, const char* name);

// The library's message boxes go to the stand-in's recorder: on Linux they do already; on
// Windows its import of MessageBoxA is pointed at the recorder. False where it cannot be.
bool Record_Message_Boxes_Of(void* library);

} // namespace harness

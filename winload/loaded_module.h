// A DLL that Windows itself loaded into this process (LoadLibraryA), and what its file
// tells that the system's loader does not: the symbols its linker left in it, and its
// import address table, whose entries a test can point at functions of its own (a message
// box recorder) as the Linux PE loader points every import at its shims.
// Windows builds only (loaded_module_win32.cpp); the header is plain C++.
#pragma once

namespace winload {

// The address, in the loaded module, of a symbol of its file's COFF symbol table (e.g.
// "_ExeKind" for a global variable), or null where the file has none such.
const void* Loaded_Module_Symbol(void* module, const char* name);

// Points the loaded module's import of `function` from `dll` (letter case of the DLL's
// name ignored) at `address`. False where the module has no such import.
bool Redirect_Loaded_Module_Import(void* module, const char* dll, const char* function,
                                   const void* address);

} // namespace winload

#include "winload/loaded_module.h"

#include "winload/pe_image.h"

#include <windows.h>

#include <string>
#include <vector>

namespace winload {

namespace {

// The module's file, read and parsed once for as long as the same file is asked about.
struct ModuleFile {
    std::string Path;
    std::vector<unsigned char> Bytes;
    pe::Headers Header;
};

// The size of the image as the system mapped it, from the headers it mapped (and checked).
uint32_t Mapped_Image_Size(void* module) {
    const auto* base = static_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

// The file is read and checked as the Linux loader reads it. Its headers then bound every
// read of the loaded image, so they must be those of the image the system mapped: a file
// that is not (replaced since it was loaded) is not used.
const ModuleFile* File_Of(void* module) {
    static ModuleFile file;
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return nullptr;
    if (file.Path != path) {
        std::string error;
        file = ModuleFile{};
        if (!pe::Read_File_Bytes(path, file.Bytes, error) ||
            !pe::Parse_Headers(pe::Bytes{file.Bytes.data(), file.Bytes.size()}, file.Header, error))
            return nullptr;
        file.Path = path;
    }
    if (file.Header.Image_Size != Mapped_Image_Size(module))
        return nullptr;
    return &file;
}

} // namespace

const void* Loaded_Module_Symbol(void* module, const char* name) {
    const ModuleFile* file = File_Of(module);
    uint32_t rva = 0;
    if (!file || !pe::Coff_Symbol_Rva(pe::Bytes{file->Bytes.data(), file->Bytes.size()},
                                      file->Header, name, rva))
        return nullptr;
    return static_cast<const unsigned char*>(module) + rva;
}

bool Redirect_Loaded_Module_Import(void* module, const char* dll, const char* function,
                                   const void* address) {
    const ModuleFile* file = File_Of(module);
    if (!file)
        return false;
    auto* const base = static_cast<unsigned char*>(module);
    // The tables as the loader left them in memory: RVAs are offsets from the base.
    const pe::ImageView image{pe::Bytes{base, file->Header.Image_Size}, nullptr};
    std::string error;
    bool redirected = false;
    pe::Walk_Imports(image, file->Header.Directories[pe::Directory_Import], error,
                     [&](const std::string& import_dll, const std::string& import, uint64_t slot) {
                         if (import != function || lstrcmpiA(import_dll.c_str(), dll) != 0 ||
                             !image.Range.Has(slot, sizeof address))
                             return;
                         DWORD previous;
                         VirtualProtect(base + slot, sizeof address, PAGE_READWRITE, &previous);
                         std::memcpy(base + slot, &address, sizeof address);
                         VirtualProtect(base + slot, sizeof address, previous, &previous);
                         redirected = true;
                     });
    return redirected;
}

} // namespace winload

// The PE32 file format as the stand-in reads it: the headers, the export and import tables
// and the COFF symbol table of a 32-bit Windows image, read from its file or from its
// image once mapped. Plain C++ for both platforms: the Linux PE loader maps and runs
// images with it (pe_loader_posix.cpp), and the Windows test programs read what the
// system's own loader does not tell (a DLL's symbols, its import address table). Every
// offset and size read is checked against the range it is read from, so a damaged file
// gives an error, never a fault.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace standin {

struct PeImport {
    std::string Dll;      // as the import table names it, e.g. "KERNEL32.dll"
    std::string Function; // the name, or "#<ordinal>" for an import by ordinal
};

// What a DLL file declares, read without loading it.
struct PeImageInfo {
    bool Is_Dll = false;
    uint32_t Image_Base = 0;
    uint32_t Image_Size = 0;
    uint32_t Entry_Point = 0; // RVA, 0 for none
    std::vector<std::string> Exports;
    std::vector<PeImport> Imports;
};

// Reads and checks the headers and the export and import tables of a PE32 file.
// False, with the reason in `error`, for a file that is missing or malformed.
bool Read_Pe_Image(const std::string& path, PeImageInfo& info, std::string& error);

namespace pe {

enum Directory : uint32_t {
    Directory_Export = 0,
    Directory_Import = 1,
    Directory_Relocation = 5,
    Directory_Tls = 9,
};

// A byte range that can be read with bounds checks: the file while reading it, the
// image once mapped.
struct Bytes {
    const unsigned char* Data;
    size_t Size;

    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= Size && length <= Size - offset;
    }
    template <class T> bool Read(uint64_t offset, T& value) const {
        if (!Has(offset, sizeof value))
            return false;
        std::memcpy(&value, Data + offset, sizeof value);
        return true;
    }
    // A NUL-terminated text that lies wholly inside the range.
    bool Text(uint64_t offset, std::string& text) const;
};

struct SectionHeader {
    uint32_t Virtual_Size, Virtual_Address, Raw_Size, Raw_Pointer;
};

struct DataDirectory {
    uint32_t Rva = 0, Size = 0;
};

// The parsed headers of a file.
struct Headers {
    uint16_t Characteristics = 0;
    uint32_t Entry_Point = 0, Image_Base = 0, Image_Size = 0, Headers_Size = 0;
    uint32_t Symbol_Table = 0, Symbol_Count = 0;
    DataDirectory Directories[16];
    std::vector<SectionHeader> Sections;
};

bool Parse_Headers(const Bytes& file, Headers& h, std::string& error);

// Where an RVA's bytes are in the file, for reading tables without mapping.
bool File_Offset(const Headers& h, uint32_t rva, uint64_t& offset);

// Reads the image's tables either from the file (through File_Offset) or from the
// mapped image (RVA = offset); both give the same answers for a well-formed file.
struct ImageView {
    Bytes Range;
    const Headers* Header; // null: Range is the mapped image, RVAs are offsets

    template <class T> bool Read(uint32_t rva, T& value) const {
        uint64_t offset = rva;
        return (Header ? File_Offset(*Header, rva, offset) : true) && Range.Read(offset, value);
    }
    bool Text(uint32_t rva, std::string& text) const {
        uint64_t offset = rva;
        return (Header ? File_Offset(*Header, rva, offset) : true) && Range.Text(offset, text);
    }
};

struct ExportTable {
    uint32_t Ordinal_Base = 0;
    uint32_t Function_Count = 0, Name_Count = 0;
    uint32_t Functions = 0, Names = 0, Name_Ordinals = 0;
};

bool Read_Export_Table(const ImageView& view, const DataDirectory& dir, ExportTable& t);

// Calls `each(dll, function, slot)` for every import: the DLL's name, the function's
// (or "#ordinal") and the RVA of the import address table slot that holds its address.
// False, with the reason, where the table runs out of the range.
template <class Each>
bool Walk_Imports(const ImageView& view, const DataDirectory& dir, std::string& error, Each each);

// The RVA of a symbol of the file's COFF symbol table (left in by the linker unless
// stripped), e.g. "_ExeKind" for a global variable; false when the file has none such.
bool Coff_Symbol_Rva(const Bytes& file, const Headers& h, const char* name, uint32_t& rva);

// The whole file in one read (false where it cannot be opened): byte by byte is slow
// under an emulator, and programs with the server's range in their image are megabytes
// long.
bool Read_File_Bytes(const std::string& path, std::vector<unsigned char>& bytes);

// --- Implementation of the template

bool Fail(std::string& error, const std::string& why);

template <class Each>
bool Walk_Imports(const ImageView& view, const DataDirectory& dir, std::string& error, Each each) {
    constexpr uint32_t Import_Descriptor_Size = 20;
    if (dir.Rva == 0)
        return true;
    for (uint32_t d = dir.Rva;; d += Import_Descriptor_Size) {
        uint32_t lookup = 0, name_rva = 0, address_table = 0;
        if (!view.Read(d, lookup) || !view.Read(d + 12, name_rva) ||
            !view.Read(d + 16, address_table))
            return Fail(error, "truncated import directory");
        if (name_rva == 0 && address_table == 0)
            return true;
        std::string dll;
        if (!view.Text(name_rva, dll))
            return Fail(error, "import library name lies outside the image");
        // The lookup table names the functions; without one, the address table does
        // (before binding both hold the same).
        const uint32_t names = lookup ? lookup : address_table;
        for (uint32_t i = 0;; ++i) {
            uint32_t thunk = 0;
            if (!view.Read(names + i * 4, thunk))
                return Fail(error, "import lookup table of " + dll + " runs out of the image");
            if (thunk == 0)
                break;
            std::string function;
            if (thunk & 0x80000000u) {
                function = "#" + std::to_string(thunk & 0xffff);
            } else if (!view.Text(thunk + 2, function)) {
                return Fail(error, "import name of " + dll + " lies outside the image");
            }
            each(dll, function, address_table + i * 4);
        }
    }
}

} // namespace pe
} // namespace standin

// The PE32 file format as the loader reads it: the headers, the export and import tables
// and the COFF symbol table of a 32-bit Windows image, read from its file or from its
// image once mapped. Plain C++ for both platforms: the Linux PE loader maps and runs
// images with it (pe_loader_posix.cpp), and the Windows test programs read what the
// system's own loader does not tell (a DLL's symbols, its import address table).
//
// Nothing the file claims is trusted. Every offset and size read is checked against the
// range it is read from, in 64 bits, so a damaged file gives an error, never a fault; every
// count is held against the room the image has for what it counts before anything is
// walked, and every walk ends at the first read that fails; the walks over the import and
// export tables share out the image's bytes, so a file built to make the reader go over the
// same bytes again and again is refused once it has had what a well-formed image could hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace winload {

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

// Limits of what is read. Windows' own loader maps at most 96 sections; a library's name
// is a file name (at most 255 bytes); no image or file the loader reads comes near
// 256 MiB.
constexpr uint32_t Max_Sections = 96;
constexpr uint32_t Max_Image_Size = 256u << 20;
constexpr uint64_t Max_File_Size = Max_Image_Size;
constexpr size_t Max_Library_Name = 255;

enum Directory : uint32_t {
    Directory_Export = 0,
    Directory_Import = 1,
    Directory_Relocation = 5,
    Directory_Tls = 9,
};

bool Fail(std::string& error, const std::string& why);

// "0x" and the value in hexadecimal, for RVAs in messages.
std::string Hex(uint64_t value);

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
    // Whether the bytes at `offset` are `text` (of `length` bytes) and its NUL.
    bool Text_Is(uint64_t offset, const char* text, size_t length) const {
        return Has(offset, uint64_t(length) + 1) && std::memcmp(Data + offset, text, length) == 0 &&
               Data[offset + length] == 0;
    }
};

struct SectionHeader {
    uint32_t Virtual_Size, Virtual_Address, Raw_Size, Raw_Pointer;

    // The bytes of the file that loading puts into the image (the rest is zero-filled).
    uint32_t Copied() const { return Virtual_Size ? std::min(Raw_Size, Virtual_Size) : Raw_Size; }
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

// Reads and checks the headers: the image no larger than Max_Image_Size, its entry point
// inside it, at most Max_Sections sections, each inside the image and its data inside the
// file.
bool Parse_Headers(const Bytes& file, Headers& h, std::string& error);

// How a name in the image reads.
enum class NameRead { Ok, Outside, Unterminated, Too_Long };

// Reads the image's tables either from the file or from the mapped image (RVA = offset);
// both give the same answers for a well-formed file. Every read lies wholly inside one
// part of the image: in the file, the data of one section (or the headers), as loading
// copies it; once mapped, the image.
struct ImageView {
    Bytes Range;
    const Headers* Header; // null: Range is the mapped image, RVAs are offsets

    // Where an RVA's bytes are in the range, and how many bytes from there on belong to
    // the same part of the image. False for an RVA that no part holds.
    bool Locate(uint64_t rva, uint64_t& offset, uint64_t& room) const;
    // The bytes from `rva` on that a table starting there may take: 0 outside the image.
    uint64_t Room(uint64_t rva) const {
        uint64_t offset = 0, room = 0;
        return Locate(rva, offset, room) ? room : 0;
    }
    template <class T> bool Read(uint64_t rva, T& value) const {
        uint64_t offset = 0, room = 0;
        return Locate(rva, offset, room) && room >= sizeof value && Range.Read(offset, value);
    }
    // A NUL-terminated name that takes, its NUL included, at most `most` bytes; no byte
    // past those is read.
    NameRead Name(uint64_t rva, std::string& text, uint64_t most) const;
    bool Name_Is(uint64_t rva, const char* text, size_t length) const {
        uint64_t offset = 0, room = 0;
        return Locate(rva, offset, room) && room > length && Range.Text_Is(offset, text, length);
    }
};

struct ExportTable {
    uint32_t Ordinal_Base = 0;
    uint32_t Function_Count = 0, Name_Count = 0;
    uint32_t Functions = 0, Names = 0, Name_Ordinals = 0;
};

// Reads the export directory and holds its counts against the room of their tables, so
// that a walk over a table never leaves it.
bool Read_Export_Table(const ImageView& view, const DataDirectory& dir, ExportTable& t,
                       std::string& error);

// Checks every export name (NUL-terminated inside the image, the names together no larger
// than the image) and gives them to `out` (may be null).
bool Read_Export_Names(const ImageView& view, const ExportTable& t, std::vector<std::string>* out,
                       std::string& error);

// Calls `each(dll, function, slot)` for every import: the DLL's name, the function's (or
// "#ordinal") and the RVA of the import address table slot that holds its address. False,
// with the reason, where the table runs out of the range, two descriptors share a lookup
// table, a library's name is longer than Max_Library_Name, or the tables and the names
// they point at, all together, do not fit in the image.
using ImportFn =
    std::function<void(const std::string& dll, const std::string& function, uint64_t slot)>;
bool Walk_Imports(const ImageView& view, const DataDirectory& dir, std::string& error,
                  const ImportFn& each);

// The RVA, inside the image, of a symbol of the file's COFF symbol table (left in by the
// linker unless stripped), e.g. "_ExeKind" for a global variable; false when the file has
// none such. A symbol table that does not fit in the file is taken for none.
bool Coff_Symbol_Rva(const Bytes& file, const Headers& h, const char* name, uint32_t& rva);

// The whole file in one read: byte by byte is slow under an emulator, and programs with
// the server's range in their image are megabytes long. Only a regular file of at most
// Max_File_Size bytes is read; false, with the reason in `error`, for any other.
bool Read_File_Bytes(const std::string& path, std::vector<unsigned char>& bytes,
                     std::string& error);

} // namespace pe
} // namespace winload

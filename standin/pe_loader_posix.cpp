// The PE32 loader. Every offset and size read from the file is checked against the file
// (while reading) or the mapped image (while loading) before it is used, so a damaged
// file gives an error, never a fault. Nothing the file claims is trusted: every count is
// held against the room the image has for what it counts before anything is walked, every
// walk ends at the first read that fails, and the walks over the import and export tables
// share out the image's bytes, so a file built to make the loader go over the same bytes
// again and again is refused once it has had what a well-formed image could hold.
#include "standin/pe_loader.h"

#include "host/calling.h"
#include "standin/windows_api.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <strings.h>

namespace standin {

namespace {

// Header fields, by byte offset.
constexpr uint16_t Dos_Magic = 0x5a4d; // "MZ"
constexpr uint32_t Dos_Pe_Offset = 0x3c;
constexpr uint32_t Pe_Signature = 0x00004550; // "PE\0\0"
constexpr uint16_t Machine_I386 = 0x14c;
constexpr uint16_t Characteristic_Dll = 0x2000;
constexpr uint16_t Optional_Magic_Pe32 = 0x10b;

// From the start of the COFF header (right after the signature).
constexpr uint32_t Coff_Machine = 0;
constexpr uint32_t Coff_Section_Count = 2;
constexpr uint32_t Coff_Symbol_Table = 8;
constexpr uint32_t Coff_Symbol_Count = 12;
constexpr uint32_t Coff_Optional_Size = 16;
constexpr uint32_t Coff_Characteristics = 18;
constexpr uint32_t Coff_Size = 20;

// From the start of the optional header.
constexpr uint32_t Opt_Magic = 0;
constexpr uint32_t Opt_Entry_Point = 16;
constexpr uint32_t Opt_Image_Base = 28;
constexpr uint32_t Opt_Image_Size = 56;
constexpr uint32_t Opt_Headers_Size = 60;
constexpr uint32_t Opt_Directory_Count = 92;
constexpr uint32_t Opt_Directories = 96;

enum Directory : uint32_t {
    Directory_Export = 0,
    Directory_Import = 1,
    Directory_Relocation = 5,
    Directory_Tls = 9,
};

// A section header.
constexpr uint32_t Section_Virtual_Size = 8;
constexpr uint32_t Section_Virtual_Address = 12;
constexpr uint32_t Section_Raw_Size = 16;
constexpr uint32_t Section_Raw_Pointer = 20;
constexpr uint32_t Section_Header_Size = 40;

constexpr uint32_t Import_Descriptor_Size = 20;
constexpr uint32_t Coff_Symbol_Size = 18;

constexpr uint16_t Relocation_Absolute = 0;
constexpr uint16_t Relocation_High_Low = 3;

constexpr uint32_t No_Tls_Index = 64;
constexpr uint32_t Dll_Process_Detach = 0;
constexpr uint32_t Dll_Process_Attach = 1;

// Limits of what the loader takes. Windows' own loader maps at most 96 sections; a
// library's name is a file name (at most 255 bytes); no image or file it runs comes near
// 256 MiB. A refused import list names this many imports and counts the rest.
constexpr uint32_t Max_Sections = 96;
constexpr uint32_t Max_Image_Size = 256u << 20;
constexpr uint64_t Max_File_Size = Max_Image_Size;
constexpr size_t Max_Library_Name = 255;
constexpr size_t Max_Listed_Imports = 32;
constexpr uint32_t Max_Tls_Zero_Fill = 16u << 20;

using Entry_Fn = int(__attribute__((stdcall)) *)(void* module, uint32_t reason, void* reserved);

Entry_Fn Bit_Cast_Entry(uint32_t address) {
    return Bit_Cast<Entry_Fn>(static_cast<uintptr_t>(address));
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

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

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

bool Parse_Headers(const Bytes& file, Headers& h, std::string& error) {
    uint16_t dos_magic = 0;
    if (!file.Read(0, dos_magic) || dos_magic != Dos_Magic)
        return Fail(error, "not a PE file (no MZ header)");
    uint32_t pe = 0, signature = 0;
    if (!file.Read(Dos_Pe_Offset, pe) || !file.Read(pe, signature) || signature != Pe_Signature)
        return Fail(error, "not a PE file (no PE signature)");
    const uint64_t coff = uint64_t(pe) + 4;
    uint16_t machine = 0, section_count = 0, optional_size = 0;
    if (!file.Read(coff + Coff_Machine, machine) ||
        !file.Read(coff + Coff_Section_Count, section_count) ||
        !file.Read(coff + Coff_Optional_Size, optional_size) ||
        !file.Read(coff + Coff_Characteristics, h.Characteristics) ||
        !file.Read(coff + Coff_Symbol_Table, h.Symbol_Table) ||
        !file.Read(coff + Coff_Symbol_Count, h.Symbol_Count))
        return Fail(error, "truncated COFF header");
    if (machine != Machine_I386)
        return Fail(error, "not a 32-bit x86 image (machine " + std::to_string(machine) + ")");

    const uint64_t opt = coff + Coff_Size;
    uint16_t magic = 0;
    uint32_t directory_count = 0;
    if (optional_size < Opt_Directories || !file.Has(opt, optional_size) ||
        !file.Read(opt + Opt_Magic, magic))
        return Fail(error, "truncated optional header");
    if (magic != Optional_Magic_Pe32)
        return Fail(error,
                    "not a PE32 image (optional header magic " + std::to_string(magic) + ")");
    file.Read(opt + Opt_Entry_Point, h.Entry_Point);
    file.Read(opt + Opt_Image_Base, h.Image_Base);
    file.Read(opt + Opt_Image_Size, h.Image_Size);
    file.Read(opt + Opt_Headers_Size, h.Headers_Size);
    file.Read(opt + Opt_Directory_Count, directory_count);
    directory_count = std::min<uint32_t>(directory_count, 16);
    if (Opt_Directories + directory_count * 8 > optional_size)
        return Fail(error, "data directories run past the optional header");
    for (uint32_t i = 0; i < directory_count; ++i) {
        file.Read(opt + Opt_Directories + i * 8, h.Directories[i].Rva);
        file.Read(opt + Opt_Directories + i * 8 + 4, h.Directories[i].Size);
    }
    if (h.Image_Size == 0 || h.Image_Size > Max_Image_Size)
        return Fail(error, "implausible image size " + std::to_string(h.Image_Size));
    if (h.Headers_Size > h.Image_Size || h.Headers_Size > file.Size)
        return Fail(error, "headers larger than the image or the file");
    if (h.Entry_Point >= h.Image_Size)
        return Fail(error, "entry point " + Hex(h.Entry_Point) + " lies outside the image of " +
                               std::to_string(h.Image_Size) + " bytes");

    if (section_count > Max_Sections)
        return Fail(error, "section table claims " + std::to_string(section_count) +
                               " sections; the loader takes at most " +
                               std::to_string(Max_Sections));
    const uint64_t sections = opt + optional_size;
    if (!file.Has(sections, uint64_t(section_count) * Section_Header_Size))
        return Fail(error, "truncated section table");
    for (uint16_t i = 0; i < section_count; ++i) {
        const uint64_t at = sections + uint64_t(i) * Section_Header_Size;
        SectionHeader s{};
        file.Read(at + Section_Virtual_Size, s.Virtual_Size);
        file.Read(at + Section_Virtual_Address, s.Virtual_Address);
        file.Read(at + Section_Raw_Size, s.Raw_Size);
        file.Read(at + Section_Raw_Pointer, s.Raw_Pointer);
        const uint32_t mapped = std::max(s.Virtual_Size, s.Raw_Size);
        if (uint64_t(s.Virtual_Address) + mapped > h.Image_Size)
            return Fail(error, "section " + std::to_string(i) + " lies outside the image");
        if (s.Raw_Size && !file.Has(s.Raw_Pointer, s.Raw_Size))
            return Fail(error, "section " + std::to_string(i) + " lies outside the file");
        h.Sections.push_back(s);
    }
    return true;
}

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
    bool Locate(uint64_t rva, uint64_t& offset, uint64_t& room) const {
        if (!Header) {
            if (rva >= Range.Size)
                return false;
            offset = rva;
            room = Range.Size - rva;
            return true;
        }
        // Later sections are copied over earlier ones, and all of them over the headers.
        for (auto s = Header->Sections.rbegin(); s != Header->Sections.rend(); ++s) {
            if (rva >= s->Virtual_Address && rva - s->Virtual_Address < s->Copied()) {
                offset = s->Raw_Pointer + (rva - s->Virtual_Address);
                room = s->Copied() - (rva - s->Virtual_Address);
                return true;
            }
        }
        if (rva < Header->Headers_Size) {
            offset = rva;
            room = Header->Headers_Size - rva;
            return true;
        }
        return false;
    }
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
    NameRead Name(uint64_t rva, std::string& text, uint64_t most) const {
        uint64_t offset = 0, room = 0;
        if (!Locate(rva, offset, room))
            return NameRead::Outside;
        const uint64_t searched = std::min(room, most);
        const void* end = std::memchr(Range.Data + offset, 0, static_cast<size_t>(searched));
        if (!end)
            return searched == room ? NameRead::Unterminated : NameRead::Too_Long;
        text.assign(reinterpret_cast<const char*>(Range.Data + offset),
                    static_cast<const unsigned char*>(end) - (Range.Data + offset));
        return NameRead::Ok;
    }
    bool Name_Is(uint64_t rva, const char* text, size_t length) const {
        uint64_t offset = 0, room = 0;
        return Locate(rva, offset, room) && room > length && Range.Text_Is(offset, text, length);
    }
};

// What one walk over the image's tables may take. In a well-formed image each table entry
// and each name has bytes of its own, so together they fit in the image; tables that share
// their entries or names run out of it.
struct Budget {
    uint64_t Left;

    bool Take(uint64_t amount) {
        if (amount > Left)
            return false;
        Left -= amount;
        return true;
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
                       std::string& error) {
    t = ExportTable{};
    if (dir.Rva == 0)
        return true;
    const uint64_t at = dir.Rva;
    if (!view.Read(at + 16, t.Ordinal_Base) || !view.Read(at + 20, t.Function_Count) ||
        !view.Read(at + 24, t.Name_Count) || !view.Read(at + 28, t.Functions) ||
        !view.Read(at + 32, t.Names) || !view.Read(at + 36, t.Name_Ordinals))
        return Fail(error, "truncated export directory");
    const auto claims = [&](uint32_t count, const char* what, uint64_t room) {
        return Fail(error, "export directory claims " + std::to_string(count) + " " + what +
                               "; the image holds at most " + std::to_string(room));
    };
    if (t.Function_Count > view.Room(t.Functions) / 4)
        return claims(t.Function_Count, "functions", view.Room(t.Functions) / 4);
    if (t.Name_Count > view.Room(t.Names) / 4)
        return claims(t.Name_Count, "names", view.Room(t.Names) / 4);
    if (t.Name_Count > view.Room(t.Name_Ordinals) / 2)
        return claims(t.Name_Count, "name ordinals", view.Room(t.Name_Ordinals) / 2);
    return true;
}

// Checks every export name (NUL-terminated inside the image, the names together no larger
// than the image) and gives them to `out` (may be null).
bool Read_Export_Names(const ImageView& view, const ExportTable& t, std::vector<std::string>* out,
                       std::string& error) {
    Budget bytes{view.Range.Size};
    std::string name;
    for (uint32_t i = 0; i < t.Name_Count; ++i) {
        uint32_t name_rva = 0;
        if (!view.Read(uint64_t(t.Names) + uint64_t(i) * 4, name_rva))
            return Fail(error, "export name table lies outside the image");
        switch (view.Name(name_rva, name, bytes.Left)) {
        case NameRead::Ok:
            break;
        case NameRead::Outside:
            return Fail(error, "export name " + std::to_string(i) + " lies outside the image");
        case NameRead::Unterminated:
            return Fail(error, "export name " + std::to_string(i) +
                                   " is not NUL-terminated inside the image");
        case NameRead::Too_Long:
            return Fail(error, "export names take more bytes than the image's " +
                                   std::to_string(view.Range.Size) + " (names share their bytes)");
        }
        bytes.Take(name.size() + 1);
        if (out)
            out->push_back(name);
    }
    return true;
}

bool Export_Names(const ImageView& view, const DataDirectory& dir, std::vector<std::string>& out,
                  std::string& error) {
    ExportTable t;
    return Read_Export_Table(view, dir, t, error) && Read_Export_Names(view, t, &out, error);
}

// Walks the import descriptors; `each` gets the DLL name, the function (or "#ordinal")
// and the RVA of the import address table slot to fill. Two descriptors may not share a
// lookup table, and the tables and the names they point at, all together, must fit in the
// image.
template <class Each>
bool Walk_Imports(const ImageView& view, const DataDirectory& dir, std::string& error, Each each) {
    if (dir.Rva == 0)
        return true;
    // The names handed out: with each import its library's name and its own. A library's
    // name comes again with each of its imports, so together they may take twice the image;
    // imports that share their names run out of that.
    Budget entries{view.Range.Size / 4}, names_out{2 * uint64_t(view.Range.Size)};
    const auto too_many_names = [&] {
        return Fail(error, "import names take more than twice the image's " +
                               std::to_string(view.Range.Size) +
                               " bytes (names share their bytes)");
    };
    std::map<uint32_t, uint32_t> tables; // lookup table RVA -> the descriptor that has it
    std::string dll, function;
    for (uint32_t n = 0;; ++n) {
        const uint64_t d = uint64_t(dir.Rva) + uint64_t(n) * Import_Descriptor_Size;
        uint32_t lookup = 0, name_rva = 0, address_table = 0;
        if (!view.Read(d, lookup) || !view.Read(d + 12, name_rva) ||
            !view.Read(d + 16, address_table))
            return Fail(error, "truncated import directory");
        if (name_rva == 0 && address_table == 0)
            return true;
        const std::string descriptor = "import descriptor " + std::to_string(n);
        switch (view.Name(name_rva, dll, Max_Library_Name + 1)) {
        case NameRead::Ok:
            break;
        case NameRead::Outside:
            return Fail(error, "import library name of " + descriptor + " lies outside the image");
        case NameRead::Unterminated:
            return Fail(error, "import library name of " + descriptor +
                                   " is not NUL-terminated inside the image");
        case NameRead::Too_Long:
            return Fail(error, "import library name of " + descriptor + " is longer than " +
                                   std::to_string(Max_Library_Name) + " bytes");
        }
        // The lookup table names the functions; without one, the address table does
        // (before binding both hold the same).
        const uint32_t names = lookup ? lookup : address_table;
        if (names == 0)
            return Fail(error, descriptor + " (" + dll + ") has no lookup table");
        const auto [first, fresh] = tables.emplace(names, n);
        if (!fresh)
            return Fail(error, "import descriptors " + std::to_string(first->second) + " and " +
                                   std::to_string(n) + " (" + dll +
                                   ") share the lookup table at RVA " + Hex(names));
        for (uint64_t i = 0;; ++i) {
            if (!entries.Take(1))
                return Fail(error, "import lookup tables hold more entries than the image has "
                                   "room for (" +
                                       std::to_string(view.Range.Size / 4) + "): they overlap");
            uint32_t thunk = 0;
            if (!view.Read(uint64_t(names) + i * 4, thunk))
                return Fail(error, "import lookup table of " + dll + " runs out of the image");
            if (thunk == 0)
                break;
            if (!names_out.Take(dll.size() + 1))
                return too_many_names();
            if (thunk & 0x80000000u) {
                function = "#" + std::to_string(thunk & 0xffff);
                if (!names_out.Take(function.size() + 1))
                    return too_many_names();
            } else {
                switch (view.Name(uint64_t(thunk) + 2, function, names_out.Left)) {
                case NameRead::Ok:
                    break;
                case NameRead::Outside:
                    return Fail(error, "import name of " + dll + " lies outside the image");
                case NameRead::Unterminated:
                    return Fail(error, "import name " + std::to_string(i) + " of " + dll +
                                           " is not NUL-terminated inside the image");
                case NameRead::Too_Long:
                    return too_many_names();
                }
                names_out.Take(function.size() + 1);
            }
            each(dll, function, uint64_t(address_table) + i * 4);
        }
    }
}

// The whole file in one read: byte by byte is slow under an emulator, and programs with
// the server's range in their image are megabytes long. Only a regular file no larger than
// an image the loader takes is read.
bool File_Bytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    struct stat status {};
    std::ifstream in(path, std::ios::binary);
    if (!in || stat(path.c_str(), &status) != 0)
        return Fail(error, "cannot open " + path);
    if (!S_ISREG(status.st_mode))
        return Fail(error, path + ": not a file");
    if (uint64_t(status.st_size) > Max_File_Size)
        return Fail(error, path + ": " + std::to_string(status.st_size) +
                               " bytes, more than the loader takes (" +
                               std::to_string(Max_File_Size) + ")");
    bytes.assign(static_cast<size_t>(status.st_size), 0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace

bool Read_Pe_Image(const std::string& path, PeImageInfo& info, std::string& error) {
    std::vector<unsigned char> data;
    if (!File_Bytes(path, data, error))
        return false;
    const Bytes file{data.data(), data.size()};
    Headers h;
    if (!Parse_Headers(file, h, error)) {
        error = path + ": " + error;
        return false;
    }
    info = PeImageInfo{};
    info.Is_Dll = (h.Characteristics & Characteristic_Dll) != 0;
    info.Image_Base = h.Image_Base;
    info.Image_Size = h.Image_Size;
    info.Entry_Point = h.Entry_Point;
    const ImageView view{file, &h};
    if (!Export_Names(view, h.Directories[Directory_Export], info.Exports, error) ||
        !Walk_Imports(view, h.Directories[Directory_Import], error,
                      [&](const std::string& dll, const std::string& function, uint64_t) {
                          info.Imports.push_back({dll, function});
                      })) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

struct PeModule {
    std::string Name;
    unsigned char* Base = nullptr;
    uint32_t Size = 0;
    Headers Header;
    ExportTable Exports;             // checked at load
    std::vector<unsigned char> File; // kept for the COFF symbol table
    Entry_Fn Entry = nullptr;
    std::vector<Entry_Fn> Tls_Callbacks;
    unsigned char* Tls_Block = nullptr;
    uint32_t Tls_Index = No_Tls_Index;

    ImageView View() const { return ImageView{Bytes{Base, Size}, nullptr}; }
    // The RVA of an address the image holds (a relocated pointer), false for any other.
    bool Rva_Of(uint32_t address, uint32_t& rva) const {
        const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Base));
        if (address < base || address - base >= Size)
            return false;
        rva = address - base;
        return true;
    }
};

namespace {

std::vector<PeModule*> loaded;

std::string Base_Name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Unmap(PeModule* m) {
    if (m->Tls_Index != No_Tls_Index)
        Release_Static_Tls(m->Tls_Index);
    std::free(m->Tls_Block);
    if (m->Base)
        munmap(m->Base, m->Size);
    delete m;
}

bool Map_Image(PeModule& m, std::string& error) {
    const Headers& h = m.Header;
    void* base = mmap(nullptr, h.Image_Size, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return Fail(error, "cannot map " + std::to_string(h.Image_Size) + " bytes");
    m.Base = static_cast<unsigned char*>(base);
    m.Size = h.Image_Size;
    if (h.Headers_Size)
        std::memcpy(m.Base, m.File.data(), h.Headers_Size);
    for (const SectionHeader& s : h.Sections) {
        // The part of a section past its raw data is zero-filled (uninitialised data);
        // the fresh mapping is zero already.
        if (const uint32_t copied = s.Copied())
            std::memcpy(m.Base + s.Virtual_Address, m.File.data() + s.Raw_Pointer, copied);
    }
    return true;
}

bool Apply_Relocations(PeModule& m, std::string& error) {
    const uint32_t delta =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m.Base)) - m.Header.Image_Base;
    const DataDirectory dir = m.Header.Directories[Directory_Relocation];
    const Bytes image{m.Base, m.Size};
    if (!image.Has(dir.Rva, dir.Size))
        return Fail(error, "relocation table lies outside the image");
    // The table lies inside the image, so none of these sums passes 32 bits; every block
    // takes at least its own header, so the blocks are at most Size / 8.
    const uint64_t table_end = uint64_t(dir.Rva) + dir.Size;
    for (uint64_t at = dir.Rva; at + 8 <= table_end;) {
        uint32_t page = 0, block_size = 0;
        image.Read(at, page);
        image.Read(at + 4, block_size);
        if (block_size < 8 || block_size > table_end - at)
            return Fail(error, "malformed relocation block at RVA " + Hex(at));
        for (uint64_t e = at + 8; e + 2 <= at + block_size; e += 2) {
            uint16_t entry = 0;
            image.Read(e, entry);
            const uint16_t type = entry >> 12;
            const uint64_t target = uint64_t(page) + (entry & 0x0fff);
            if (type == Relocation_Absolute)
                continue;
            if (type != Relocation_High_Low)
                return Fail(error, "unsupported relocation type " + std::to_string(type));
            uint32_t value = 0;
            if (!image.Read(target, value))
                return Fail(error, "relocation target " + Hex(target) + " lies outside the image");
            value += delta;
            std::memcpy(m.Base + target, &value, sizeof value);
        }
        at += block_size;
    }
    return true;
}

// The export directory, checked once: its counts fit their tables and every name is
// whole. Lookups then walk no further than these counts.
bool Check_Exports(PeModule& m, std::string& error) {
    return Read_Export_Table(m.View(), m.Header.Directories[Directory_Export], m.Exports, error) &&
           Read_Export_Names(m.View(), m.Exports, nullptr, error);
}

bool Resolve_Imports(PeModule& m, std::string& error) {
    // The imports the stand-in does not serve: each named once, the first few listed and the
    // rest counted, so a file that repeats one import endlessly costs no memory for it.
    std::set<std::string> missing;
    std::vector<std::string> listed;
    size_t unlisted = 0;
    const Bytes image{m.Base, m.Size};
    bool slots_fit = true;
    const bool walked =
        Walk_Imports(m.View(), m.Header.Directories[Directory_Import], error,
                     [&](const std::string& dll, const std::string& function, uint64_t slot) {
                         const void* address = nullptr;
                         if (function[0] != '#')
                             address = Windows_Import(dll.c_str(), function.c_str());
                         if (!address) {
                             std::string name = dll + "!" + function;
                             if (missing.count(name))
                                 return;
                             if (listed.size() == Max_Listed_Imports) {
                                 ++unlisted;
                                 return;
                             }
                             missing.insert(name);
                             listed.push_back(std::move(name));
                             return;
                         }
                         if (!image.Has(slot, 4)) {
                             slots_fit = false;
                             return;
                         }
                         std::memcpy(m.Base + slot, &address, sizeof address);
                     });
    if (!walked)
        return false;
    if (!slots_fit)
        return Fail(error, "import address table lies outside the image");
    if (!listed.empty()) {
        std::string list;
        for (const std::string& name : listed)
            list += (list.empty() ? "" : ", ") + name;
        if (unlisted)
            list += " and " + std::to_string(unlisted) + " more";
        return Fail(error, "the stand-in serves none of these imports: " + list);
    }
    return true;
}

// The TLS directory: the module's static TLS block (a copy of its template, for the one
// thread that calls it) at an index of the thread's TLS array, and its callbacks
// (addresses, already relocated), ending at null.
bool Set_Up_Tls(PeModule& m, std::string& error) {
    const DataDirectory dir = m.Header.Directories[Directory_Tls];
    if (dir.Rva == 0)
        return true;
    const Bytes image{m.Base, m.Size};
    const uint64_t at = dir.Rva;
    uint32_t start = 0, end = 0, index_address = 0, callbacks = 0, zero_fill = 0;
    if (!image.Read(at, start) || !image.Read(at + 4, end) || !image.Read(at + 8, index_address) ||
        !image.Read(at + 12, callbacks) || !image.Read(at + 16, zero_fill))
        return Fail(error, "truncated TLS directory");
    uint32_t start_rva = 0, index_rva = 0, callbacks_rva = 0;
    if (end < start ||
        (start && (!m.Rva_Of(start, start_rva) || !image.Has(start_rva, end - start))) ||
        (index_address && (!m.Rva_Of(index_address, index_rva) || !image.Has(index_rva, 4))) ||
        (callbacks && !m.Rva_Of(callbacks, callbacks_rva)) || zero_fill > Max_Tls_Zero_Fill)
        return Fail(error, "TLS directory points outside the image");
    if (index_address) {
        const uint32_t size = end - start + zero_fill;
        m.Tls_Block = static_cast<unsigned char*>(std::calloc(1, size ? size : 1));
        if (!m.Tls_Block)
            return Fail(error, "cannot allocate a TLS block of " + std::to_string(size) + " bytes");
        if (start)
            std::memcpy(m.Tls_Block, m.Base + start_rva, end - start);
        m.Tls_Index = Allocate_Static_Tls(m.Tls_Block);
        if (m.Tls_Index == No_Tls_Index)
            return Fail(error, "no static TLS index left");
        std::memcpy(m.Base + index_rva, &m.Tls_Index, sizeof m.Tls_Index);
    }
    // The list ends at null or, failing that, at the end of the image.
    for (uint64_t entry = callbacks_rva; callbacks;) {
        uint32_t callback = 0, callback_rva = 0;
        if (!image.Read(entry, callback))
            return Fail(error, "TLS callback list lies outside the image");
        if (!callback)
            break;
        if (!m.Rva_Of(callback, callback_rva))
            return Fail(error, "TLS callback lies outside the image");
        m.Tls_Callbacks.push_back(Bit_Cast_Entry(callback));
        entry += 4;
    }
    return true;
}

void Notify(PeModule& m, uint32_t reason, bool& entry_result) {
    for (Entry_Fn callback : m.Tls_Callbacks)
        callback(m.Base, reason, nullptr);
    entry_result = m.Entry ? m.Entry(m.Base, reason, nullptr) != 0 : true;
}

// The address of the export at `index` of the function table, or null for none.
void* Export_At(const PeModule* m, uint32_t index) {
    const ExportTable& t = m->Exports;
    uint32_t rva = 0;
    if (index >= t.Function_Count ||
        !m->View().Read(uint64_t(t.Functions) + uint64_t(index) * 4, rva) || rva == 0 ||
        rva >= m->Size)
        return nullptr;
    return m->Base + rva;
}

} // namespace

PeModule* Load_Pe_Module(const std::string& path, std::string& error) {
    Ensure_Thread_Environment();
    auto* m = new PeModule;
    m->Name = Base_Name(path);
    if (!File_Bytes(path, m->File, error)) {
        delete m;
        return nullptr;
    }
    const Bytes file{m->File.data(), m->File.size()};
    if (!Parse_Headers(file, m->Header, error) || !Map_Image(*m, error) ||
        !Apply_Relocations(*m, error) || !Check_Exports(*m, error) || !Resolve_Imports(*m, error) ||
        !Set_Up_Tls(*m, error)) {
        error = path + ": " + error;
        Unmap(m);
        return nullptr;
    }
    if (m->Header.Entry_Point)
        m->Entry = Bit_Cast_Entry(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m->Base)) +
                                  m->Header.Entry_Point);
    // Listed before the entry point runs: the DLL may ask for its own handle then.
    loaded.push_back(m);
    bool attached = false;
    Notify(*m, Dll_Process_Attach, attached);
    if (!attached) {
        error = path + ": the entry point refused to attach";
        Unload_Pe_Module(m);
        return nullptr;
    }
    return m;
}

void Unload_Pe_Module(PeModule* m, Before_Unmap_Fn before_unmap, void* context) {
    if (!m)
        return;
    bool ignored = false;
    Notify(*m, Dll_Process_Detach, ignored);
    Run_Exit_Functions(m->Base, m->Base + m->Size);
    if (before_unmap)
        before_unmap(m, context);
    loaded.erase(std::remove(loaded.begin(), loaded.end(), m), loaded.end());
    Unmap(m);
}

void* Pe_Module_Export_Ordinal(const PeModule* m, uint32_t ordinal) {
    if (!m || ordinal < m->Exports.Ordinal_Base)
        return nullptr;
    return Export_At(m, ordinal - m->Exports.Ordinal_Base);
}

void* Pe_Module_Export(const PeModule* m, const char* name) {
    if (!m || !name)
        return nullptr;
    // The counts were checked at load; the image is read again, with bounds, because the
    // DLL's code may have written over it since.
    const ExportTable& t = m->Exports;
    const ImageView view = m->View();
    const size_t length = std::strlen(name);
    for (uint32_t i = 0; i < t.Name_Count; ++i) {
        uint32_t name_rva = 0;
        uint16_t index = 0;
        if (!view.Read(uint64_t(t.Names) + uint64_t(i) * 4, name_rva))
            return nullptr;
        if (!view.Name_Is(name_rva, name, length))
            continue;
        if (!view.Read(uint64_t(t.Name_Ordinals) + uint64_t(i) * 2, index))
            return nullptr;
        return Export_At(m, index);
    }
    return nullptr;
}

void* Pe_Module_Symbol(const PeModule* m, const char* name) {
    if (!m || !name || m->Header.Symbol_Table == 0)
        return nullptr;
    const Bytes file{m->File.data(), m->File.size()};
    // A table that does not fit in the file is taken for none.
    const uint64_t table = m->Header.Symbol_Table, count = m->Header.Symbol_Count;
    if (!file.Has(table, count * Coff_Symbol_Size))
        return nullptr;
    const uint64_t strings = table + count * Coff_Symbol_Size;
    const size_t length = std::strlen(name);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = table + i * Coff_Symbol_Size;
        char short_name[8];
        uint32_t value = 0;
        int16_t section = 0;
        uint8_t aux = 0;
        file.Read(at, short_name);
        file.Read(at + 8, value);
        file.Read(at + 12, section);
        file.Read(at + 17, aux);
        uint32_t zeroes = 0, offset = 0;
        std::memcpy(&zeroes, short_name, 4);
        std::memcpy(&offset, short_name + 4, 4);
        // A long name lies in the string table after the symbols; a short one fills the
        // eight bytes or ends at a NUL.
        const bool named = zeroes == 0
                               ? file.Text_Is(strings + offset, name, length)
                               : length <= sizeof short_name &&
                                     std::memcmp(short_name, name, length) == 0 &&
                                     (length == sizeof short_name || short_name[length] == 0);
        if (named && section > 0 && static_cast<size_t>(section) <= m->Header.Sections.size()) {
            const uint64_t rva = uint64_t(m->Header.Sections[section - 1].Virtual_Address) + value;
            return rva < m->Size ? m->Base + rva : nullptr;
        }
        i += aux;
    }
    return nullptr;
}

void* Pe_Module_Handle(const PeModule* m) {
    return m ? m->Base : nullptr;
}

const std::string& Pe_Module_Name(const PeModule* m) {
    return m->Name;
}

uint32_t Pe_Module_Size(const PeModule* m) {
    return m ? m->Size : 0;
}

PeModule* Pe_Module_From_Handle(const void* handle) {
    for (PeModule* m : loaded)
        if (m->Base == handle)
            return m;
    return nullptr;
}

PeModule* Pe_Module_Named(const char* name) {
    if (!name)
        return nullptr;
    const std::string wanted = Base_Name(name);
    for (PeModule* m : loaded)
        if (strcasecmp(m->Name.c_str(), wanted.c_str()) == 0)
            return m;
    return nullptr;
}

PeModule* Pe_Module_Containing(const void* address) {
    const auto* a = static_cast<const unsigned char*>(address);
    for (PeModule* m : loaded)
        if (a >= m->Base && a < m->Base + m->Size)
            return m;
    return nullptr;
}

} // namespace standin

/*
 * Reads a 32-bit PE file whole into memory, checks its headers and lists what it exports and
 * imports, without mapping or running it. Read_Pe_Image drives the path: Read_File_Bytes loads the
 * bytes, Parse_Headers fills a Headers, and an ImageView over the file with those Headers
 * translates RVAs through File_Offset so Export_Names and Walk_Imports read the tables straight
 * from the file. Each reader returns false with a reason set through Fail, and Read_Pe_Image puts
 * the path in front of it. Coff_Symbol_Rva is separate and searches the COFF symbol table with the
 * same Headers.
 */
#include "standin/pe_image.h"

#include <algorithm>
#include <fstream>

namespace standin {
namespace pe {

namespace {

// Header fields, by byte offset.
constexpr uint16_t Dos_Magic = 0x5a4d; // "MZ"
// The 4-byte field at this offset holds the file offset of the PE signature.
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
// The optional header begins this many bytes after the COFF header starts.
constexpr uint32_t Coff_Size = 20;

// From the start of the optional header.
constexpr uint32_t Opt_Magic = 0;
constexpr uint32_t Opt_Entry_Point = 16;
constexpr uint32_t Opt_Image_Base = 28;
constexpr uint32_t Opt_Image_Size = 56;
constexpr uint32_t Opt_Headers_Size = 60;
constexpr uint32_t Opt_Directory_Count = 92;
// Each data directory entry is 8 bytes, an RVA then a size.
constexpr uint32_t Opt_Directories = 96;

// A section header.
constexpr uint32_t Section_Virtual_Size = 8;
constexpr uint32_t Section_Virtual_Address = 12;
constexpr uint32_t Section_Raw_Size = 16;
constexpr uint32_t Section_Raw_Pointer = 20;
constexpr uint32_t Section_Header_Size = 40;

// The string table for long names starts right after the last of these records.
constexpr uint32_t Coff_Symbol_Size = 18;

} // namespace

// The NUL is searched for only between offset and Size, so text running to the end of the range
// without a NUL gives false, e.g. Size 10, offset 8, bytes "ab": memchr covers 2 bytes and finds
// none.
bool Bytes::Text(uint64_t offset, std::string& text) const {
    if (offset >= Size)
        return false;
    const void* end = std::memchr(Data + offset, 0, Size - offset);
    if (!end)
        return false;
    text.assign(reinterpret_cast<const char*>(Data + offset),
                static_cast<const unsigned char*>(end) - (Data + offset));
    return true;
}

// Lets a caller set the reason and fail in one return statement.
bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

bool Parse_Headers(const Bytes& file, Headers& h, std::string& error) {
    uint16_t dos_magic = 0;
    if (!file.Read(0, dos_magic) || dos_magic != Dos_Magic)
        return Fail(error, "not a PE file (no MZ header)");
    uint32_t pe = 0, signature = 0;
    // pe comes from the file itself, and Read checks it, so an offset past the end fails instead
    // of reading outside the buffer.
    if (!file.Read(Dos_Pe_Offset, pe) || !file.Read(pe, signature) || signature != Pe_Signature)
        return Fail(error, "not a PE file (no PE signature)");
    // Computed in 64 bits so a pe near 2^32 cannot wrap back into the file.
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
    // optional_size must reach the directory array and lie wholly in the file, so the fixed-offset
    // reads below stay inside it and their results go unchecked.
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
    // Capping before the size check keeps directory_count * 8 at most 128 and fits
    // Directories[16]; e.g. a claimed 20 becomes 16 and needs 96 + 128 = 224 bytes of optional
    // header.
    directory_count = std::min<uint32_t>(directory_count, 16);
    if (Opt_Directories + directory_count * 8 > optional_size)
        return Fail(error, "data directories run past the optional header");
    for (uint32_t i = 0; i < directory_count; ++i) {
        file.Read(opt + Opt_Directories + i * 8, h.Directories[i].Rva);
        file.Read(opt + Opt_Directories + i * 8 + 4, h.Directories[i].Size);
    }
    if (h.Image_Size == 0 || h.Image_Size > (256u << 20))
        return Fail(error, "implausible image size " + std::to_string(h.Image_Size));
    if (h.Headers_Size > h.Image_Size || h.Headers_Size > file.Size)
        return Fail(error, "headers larger than the image or the file");

    // Section headers follow the optional header at its declared size, not at a fixed offset.
    const uint64_t sections = opt + optional_size;
    for (uint16_t i = 0; i < section_count; ++i) {
        const uint64_t at = sections + uint64_t(i) * Section_Header_Size;
        SectionHeader s{};
        if (!file.Read(at + Section_Virtual_Size, s.Virtual_Size) ||
            !file.Read(at + Section_Virtual_Address, s.Virtual_Address) ||
            !file.Read(at + Section_Raw_Size, s.Raw_Size) ||
            !file.Read(at + Section_Raw_Pointer, s.Raw_Pointer))
            return Fail(error, "truncated section table");
        // A section spans the larger of its two sizes, e.g. VA 0x1000, virtual 0x100, raw 0x200
        // needs an image size of at least 0x1200.
        const uint32_t mapped = std::max(s.Virtual_Size, s.Raw_Size);
        if (uint64_t(s.Virtual_Address) + mapped > h.Image_Size)
            return Fail(error, "section " + std::to_string(i) + " lies outside the image");
        if (s.Raw_Size && !file.Has(s.Raw_Pointer, s.Raw_Size))
            return Fail(error, "section " + std::to_string(i) + " lies outside the file");
        h.Sections.push_back(s);
    }
    return true;
}

// The first section whose raw data covers rva wins. E.g. VA 0x2000, raw pointer 0x400, raw size
// 0x200: rva 0x2010 gives 0x410, but rva 0x2300 lies in no raw data and resolves only if it is
// below Headers_Size.
bool File_Offset(const Headers& h, uint32_t rva, uint64_t& offset) {
    for (const SectionHeader& s : h.Sections) {
        if (rva >= s.Virtual_Address && rva - s.Virtual_Address < s.Raw_Size) {
            offset = uint64_t(s.Raw_Pointer) + (rva - s.Virtual_Address);
            return true;
        }
    }
    if (rva < h.Headers_Size) {
        offset = rva;
        return true;
    }
    return false;
}

// A zero RVA means no export directory; t keeps whatever it held, and callers here pass a fresh
// one with zero counts.
bool Read_Export_Table(const ImageView& view, const DataDirectory& dir, ExportTable& t) {
    if (dir.Rva == 0)
        return true;
    return view.Read(dir.Rva + 16, t.Ordinal_Base) && view.Read(dir.Rva + 20, t.Function_Count) &&
           view.Read(dir.Rva + 24, t.Name_Count) && view.Read(dir.Rva + 28, t.Functions) &&
           view.Read(dir.Rva + 32, t.Names) && view.Read(dir.Rva + 36, t.Name_Ordinals);
}

static bool Export_Names(const ImageView& view, const DataDirectory& dir,
                         std::vector<std::string>& out, std::string& error) {
    ExportTable t;
    if (!Read_Export_Table(view, dir, t))
        return Fail(error, "truncated export directory");
    // Each entry of the name pointer table is a 4-byte RVA of a name; the first entry or name
    // outside the file ends the walk with an error.
    for (uint32_t i = 0; i < t.Name_Count; ++i) {
        uint32_t name_rva = 0;
        std::string name;
        if (!view.Read(t.Names + i * 4, name_rva) || !view.Text(name_rva, name))
            return Fail(error, "export name " + std::to_string(i) + " lies outside the image");
        out.push_back(name);
    }
    return true;
}

// The string table's position is derived from the record count. A symbol matches only with a
// section number from 1 to the section count, its value being an offset in that section: section
// 2, value 0x10, section VA 0x3000 gives RVA 0x3010.
bool Coff_Symbol_Rva(const Bytes& file, const Headers& h, const char* name, uint32_t& rva) {
    if (!name || h.Symbol_Table == 0)
        return false;
    const uint64_t strings = uint64_t(h.Symbol_Table) + uint64_t(h.Symbol_Count) * Coff_Symbol_Size;
    for (uint32_t i = 0; i < h.Symbol_Count; ++i) {
        const uint64_t at = h.Symbol_Table + uint64_t(i) * Coff_Symbol_Size;
        char short_name[8];
        uint32_t value = 0;
        int16_t section = 0;
        uint8_t aux = 0;
        if (!file.Read(at, short_name) || !file.Read(at + 8, value) ||
            !file.Read(at + 12, section) || !file.Read(at + 17, aux))
            return false;
        std::string symbol;
        uint32_t zeroes = 0, offset = 0;
        std::memcpy(&zeroes, short_name, 4);
        std::memcpy(&offset, short_name + 4, 4);
        // Zero first bytes mark a long name whose next 4 bytes are an offset into the string
        // table; otherwise up to 8 bytes hold the name, NUL-padded.
        if (zeroes == 0) {
            // An unreadable long name is left empty and the search goes on.
            if (!file.Text(strings + offset, symbol))
                symbol.clear();
        } else {
            symbol.assign(short_name, strnlen(short_name, sizeof short_name));
        }
        if (symbol == name && section > 0 && static_cast<size_t>(section) <= h.Sections.size()) {
            rva = h.Sections[section - 1].Virtual_Address + value;
            return true;
        }
        // Skips the record's auxiliary records so they are not taken for symbols.
        i += aux;
    }
    return false;
}

bool Read_File_Bytes(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The size comes from seeking to the end; a failed tellg gives -1, which the next lines treat
    // as an empty file.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    bytes.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    // A short read keeps only the bytes actually read.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace pe

bool Read_Pe_Image(const std::string& path, PeImageInfo& info, std::string& error) {
    using namespace pe;
    std::vector<unsigned char> data;
    if (!Read_File_Bytes(path, data))
        return Fail(error, "cannot open " + path);
    const Bytes file{data.data(), data.size()};
    Headers h;
    if (!Parse_Headers(file, h, error)) {
        error = path + ": " + error;
        return false;
    }
    // Reset only once the headers parse, so a header failure leaves info untouched, while a table
    // failure may leave it partly filled.
    info = PeImageInfo{};
    info.Is_Dll = (h.Characteristics & Characteristic_Dll) != 0;
    info.Image_Base = h.Image_Base;
    info.Image_Size = h.Image_Size;
    info.Entry_Point = h.Entry_Point;
    // With the Headers given, RVAs go through File_Offset into the file bytes rather than a mapped
    // image.
    const ImageView view{file, &h};
    if (!Export_Names(view, h.Directories[Directory_Export], info.Exports, error) ||
        !Walk_Imports(view, h.Directories[Directory_Import], error,
                      [&](const std::string& dll, const std::string& function, uint32_t) {
                          info.Imports.push_back({dll, function});
                      })) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace standin

/*
 * Reads a 32-bit Windows PE file into memory, checks its headers and lists the names it exports
 * and imports. Read_Pe_Image runs the steps in order: Read_File_Bytes loads the whole file,
 * Parse_Headers checks the DOS, COFF and optional headers and the section table and fills Headers,
 * and an ImageView over the file bytes and those Headers then turns RVAs into file offsets through
 * Locate. Read_Export_Table, Read_Export_Names and Walk_Imports read only through that view.
 * Budget caps the total entries and name bytes a walk may take, so tables that overlap end in an
 * error instead of a long walk. Coff_Symbol_Rva works from the raw file and the parsed Headers.
 */
#include "winload/pe_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace winload {
namespace pe {

namespace {

// Header fields, by byte offset.
constexpr uint16_t Dos_Magic = 0x5a4d; // "MZ"
// Offset inside the DOS header of the 32-bit file offset where the PE signature lies.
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
// The COFF header is 20 bytes, so the optional header starts at coff + 20.
constexpr uint32_t Coff_Size = 20;

// From the start of the optional header.
constexpr uint32_t Opt_Magic = 0;
constexpr uint32_t Opt_Entry_Point = 16;
constexpr uint32_t Opt_Image_Base = 28;
constexpr uint32_t Opt_Image_Size = 56;
constexpr uint32_t Opt_Headers_Size = 60;
constexpr uint32_t Opt_Directory_Count = 92;
// Data directories are 8 bytes each, an RVA and then a size; the optional header must reach at
// least this far.
constexpr uint32_t Opt_Directories = 96;

// A section header.
constexpr uint32_t Section_Virtual_Size = 8;
constexpr uint32_t Section_Virtual_Address = 12;
constexpr uint32_t Section_Raw_Size = 16;
constexpr uint32_t Section_Raw_Pointer = 20;
constexpr uint32_t Section_Header_Size = 40;

// Each import descriptor is 20 bytes; Walk_Imports reads the lookup table at 0, the name at 12 and
// the address table at 16.
constexpr uint32_t Import_Descriptor_Size = 20;
// Each COFF symbol is 18 bytes; byte 17 holds the count of auxiliary records that follow it.
constexpr uint32_t Coff_Symbol_Size = 18;

// What one walk over the image's tables may take. In a well-formed image each table entry
// and each name has bytes of its own, so together they fit in the image; tables that share
// their entries or names run out of it.
struct Budget {
    uint64_t Left;

    // A refused Take leaves Left unchanged: with Left 10, Take(11) fails and Left stays 10, while
    // Take(10) succeeds and leaves 0.
    bool Take(uint64_t amount) {
        if (amount > Left)
            return false;
        Left -= amount;
        return true;
    }
};

} // namespace

// Returns false so that callers can write `return Fail(...)` and keep the reason in `error`.
bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// 24 bytes hold "0x", up to 16 hex digits and the NUL.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

bool Parse_Headers(const Bytes& file, Headers& h, std::string& error) {
    uint16_t dos_magic = 0;
    // A file shorter than two bytes fails the Read and gets this message.
    if (!file.Read(0, dos_magic) || dos_magic != Dos_Magic)
        return Fail(error, "not a PE file (no MZ header)");
    uint32_t pe = 0, signature = 0;
    // `pe` comes from the file, so the bounds-checked Read turns an offset past the end into this
    // error.
    if (!file.Read(Dos_Pe_Offset, pe) || !file.Read(pe, signature) || signature != Pe_Signature)
        return Fail(error, "not a PE file (no PE signature)");
    // Worked in 64 bits, so that a `pe` near 2^32 plus 4 cannot wrap.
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
    // Once `Has` confirms the whole declared optional header lies in the file, the reads below are
    // left unchecked: every field they touch ends at or before byte 96, and optional_size is at
    // least 96.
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
    // Clamped to the 16 slots of Directories; a count of 0x10000 becomes 16.
    directory_count = std::min<uint32_t>(directory_count, 16);
    // For example, with 16 directories the table needs 96 + 128 = 224 bytes; an optional_size of
    // 200 is refused.
    if (Opt_Directories + directory_count * 8 > optional_size)
        return Fail(error, "data directories run past the optional header");
    for (uint32_t i = 0; i < directory_count; ++i) {
        file.Read(opt + Opt_Directories + i * 8, h.Directories[i].Rva);
        file.Read(opt + Opt_Directories + i * 8 + 4, h.Directories[i].Size);
    }
    // This bound also limits every Budget and offset derived from the image size later on.
    if (h.Image_Size == 0 || h.Image_Size > Max_Image_Size)
        return Fail(error, "implausible image size " + std::to_string(h.Image_Size));
    // Keeping Headers_Size within the file lets Locate map any RVA below Headers_Size straight to
    // a file offset.
    if (h.Headers_Size > h.Image_Size || h.Headers_Size > file.Size)
        return Fail(error, "headers larger than the image or the file");
    if (h.Entry_Point >= h.Image_Size)
        return Fail(error, "entry point " + Hex(h.Entry_Point) + " lies outside the image of " +
                               std::to_string(h.Image_Size) + " bytes");

    if (section_count > Max_Sections)
        return Fail(error, "section table claims " + std::to_string(section_count) +
                               " sections; the loader takes at most " +
                               std::to_string(Max_Sections));
    // The section table follows the optional header at its declared size, not at the end of the
    // directories read.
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
        // A section takes whichever of its two sizes is larger. The 64-bit sum below keeps an
        // address such as 0xFFFFF000 plus 0x2000 from wrapping.
        const uint32_t mapped = std::max(s.Virtual_Size, s.Raw_Size);
        if (uint64_t(s.Virtual_Address) + mapped > h.Image_Size)
            return Fail(error, "section " + std::to_string(i) + " lies outside the image");
        // A section with no raw data is accepted whatever its Raw_Pointer holds.
        if (s.Raw_Size && !file.Has(s.Raw_Pointer, s.Raw_Size))
            return Fail(error, "section " + std::to_string(i) + " lies outside the file");
        // The sections stay in table order, which Locate relies on when a later section overrides
        // an earlier one.
        h.Sections.push_back(s);
    }
    return true;
}

// Without a Header the range is the mapped image. With one, the sections are searched last-first,
// so the last section holding the RVA wins. Room ends at that section's copied bytes, so a read
// never crosses into another part. For example, a section at VA 0x1000 with Raw_Pointer 0x400 and
// 0x200 copied bytes maps RVA 0x1150 to offset 0x550 with 0xB0 bytes of room.
bool ImageView::Locate(uint64_t rva, uint64_t& offset, uint64_t& room) const {
    if (!Header) {
        if (rva >= Range.Size)
            return false;
        offset = rva;
        room = Range.Size - rva;
        return true;
    }
    // Later sections are copied over earlier ones, and all of them over the headers.
    for (auto s = Header->Sections.rbegin(); s != Header->Sections.rend(); ++s) {
        // Written as `rva - Virtual_Address` after the first test, so that no sum can overflow.
        if (rva >= s->Virtual_Address && rva - s->Virtual_Address < s->Copied()) {
            offset = s->Raw_Pointer + (rva - s->Virtual_Address);
            room = s->Copied() - (rva - s->Virtual_Address);
            return true;
        }
    }
    // An RVA that no section's copied bytes hold falls back to the headers, which lie at the same
    // offset in the file.
    if (rva < Header->Headers_Size) {
        offset = rva;
        room = Header->Headers_Size - rva;
        return true;
    }
    return false;
}

// Searches only min(room, most) bytes. With no NUL there, the result is Unterminated if the whole
// part was searched and Too_Long if `most` cut the search short. For example, with room 10, most 4
// and "abcdef", the result is Too_Long. `text` changes only on Ok.
NameRead ImageView::Name(uint64_t rva, std::string& text, uint64_t most) const {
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

bool Read_Export_Table(const ImageView& view, const DataDirectory& dir, ExportTable& t,
                       std::string& error) {
    // Reset first, so that an image with no export directory leaves zero counts and
    // Read_Export_Names walks nothing.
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
    // Function and name RVAs take 4 bytes each and ordinals take 2, so with 0x40 bytes of room a
    // count of 16 functions passes and 17 is refused.
    if (t.Function_Count > view.Room(t.Functions) / 4)
        return claims(t.Function_Count, "functions", view.Room(t.Functions) / 4);
    if (t.Name_Count > view.Room(t.Names) / 4)
        return claims(t.Name_Count, "names", view.Room(t.Names) / 4);
    if (t.Name_Count > view.Room(t.Name_Ordinals) / 2)
        return claims(t.Name_Count, "name ordinals", view.Room(t.Name_Ordinals) / 2);
    return true;
}

bool Read_Export_Names(const ImageView& view, const ExportTable& t, std::vector<std::string>* out,
                       std::string& error) {
    // All names together may take at most the range's size. Passing bytes.Left as `most` makes a
    // name longer than what remains come back as Too_Long.
    Budget bytes{view.Range.Size};
    std::string name;
    for (uint32_t i = 0; i < t.Name_Count; ++i) {
        uint32_t name_rva = 0;
        if (!view.Read(uint64_t(t.Names) + uint64_t(i) * 4, name_rva))
            return Fail(error, "export name table lies outside the image");
        // `name` is reused on each pass; only an Ok read overwrites it.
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
        // This cannot fail, because an Ok read already kept size + 1 within Left.
        bytes.Take(name.size() + 1);
        if (out)
            out->push_back(name);
    }
    return true;
}

bool Walk_Imports(const ImageView& view, const DataDirectory& dir, std::string& error,
                  const ImportFn& each) {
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
    // Two descriptors with the same table would list the same imports twice, so the second one is
    // refused.
    std::map<uint32_t, uint32_t> tables; // lookup table RVA -> the descriptor that has it
    std::string dll, function;
    for (uint32_t n = 0;; ++n) {
        // Descriptors are read one after another until a terminator appears; a directory that runs
        // out first is an error.
        const uint64_t d = uint64_t(dir.Rva) + uint64_t(n) * Import_Descriptor_Size;
        uint32_t lookup = 0, name_rva = 0, address_table = 0;
        if (!view.Read(d, lookup) || !view.Read(d + 12, name_rva) ||
            !view.Read(d + 16, address_table))
            return Fail(error, "truncated import directory");
        // The terminator is the pair of a zero name and a zero address table; the lookup field is
        // not consulted.
        if (name_rva == 0 && address_table == 0)
            return true;
        const std::string descriptor = "import descriptor " + std::to_string(n);
        // The NUL counts toward `most`, so a 255-byte name fits and a 256-byte name is Too_Long.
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
            // The budget is taken before each read, the zero terminator included, so overlapping
            // tables end once 1/4 of the range has been walked.
            if (!entries.Take(1))
                return Fail(error, "import lookup tables hold more entries than the image has "
                                   "room for (" +
                                       std::to_string(view.Range.Size / 4) + "): they overlap");
            uint32_t thunk = 0;
            if (!view.Read(uint64_t(names) + i * 4, thunk))
                return Fail(error, "import lookup table of " + dll + " runs out of the image");
            if (thunk == 0)
                break;
            // The library's name is charged again for each of its imports, which is why names_out
            // is twice the range.
            if (!names_out.Take(dll.size() + 1))
                return too_many_names();
            // With the top bit set, the low 16 bits are an ordinal: 0x80000010 gives "#16".
            if (thunk & 0x80000000u) {
                function = "#" + std::to_string(thunk & 0xffff);
                if (!names_out.Take(function.size() + 1))
                    return too_many_names();
            } else {
                // Otherwise the entry is the RVA of a 2-byte hint that the name follows; what
                // remains of names_out limits the name.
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
                // This cannot fail once Name returned Ok with names_out.Left as its limit.
                names_out.Take(function.size() + 1);
            }
            // The slot is entry i of the address table, computed in 64 bits.
            each(dll, function, uint64_t(address_table) + i * 4);
        }
    }
}

bool Coff_Symbol_Rva(const Bytes& file, const Headers& h, const char* name, uint32_t& rva) {
    if (!name || h.Symbol_Table == 0)
        return false;
    const uint64_t table = h.Symbol_Table, count = h.Symbol_Count;
    // The 64-bit product cannot overflow for any 32-bit count; a table that does not fit is
    // treated as absent.
    if (!file.Has(table, count * Coff_Symbol_Size))
        return false;
    // The string table starts right after the symbols, and a long name's offset counts from there.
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
        // Section numbers are 1-based; zero, negative or too-large numbers are not
        // section-relative, so such a match is passed over and the scan goes on.
        if (named && section > 0 && static_cast<size_t>(section) <= h.Sections.size()) {
            const uint64_t found = uint64_t(h.Sections[section - 1].Virtual_Address) + value;
            if (found >= h.Image_Size)
                return false;
            rva = static_cast<uint32_t>(found);
            return true;
        }
        // Skips the auxiliary records so that they are never read as symbols.
        i += aux;
    }
    return false;
}

bool Read_File_Bytes(const std::string& path, std::vector<unsigned char>& bytes,
                     std::string& error) {
    // `stat` gives the type and size, so the buffer can be sized and filled in a single read.
    struct stat status {};
    std::ifstream in(path, std::ios::binary);
    if (!in || stat(path.c_str(), &status) != 0)
        return Fail(error, "cannot open " + path);
    if (!S_ISREG(status.st_mode))
        return Fail(error, path + ": not a file");
    // The size is checked before any memory is allocated for it.
    if (uint64_t(status.st_size) > Max_File_Size)
        return Fail(error, path + ": " + std::to_string(status.st_size) +
                               " bytes, more than the loader takes (" +
                               std::to_string(Max_File_Size) + ")");
    bytes.assign(static_cast<size_t>(status.st_size), 0);
    // After a short read the vector keeps only the bytes that were read, and the call still
    // returns true.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        bytes.resize(static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace pe

// The headers must be parsed before the ImageView can be built on them. Each error from the pe
// functions is prefixed with the path.
bool Read_Pe_Image(const std::string& path, PeImageInfo& info, std::string& error) {
    using namespace pe;
    std::vector<unsigned char> data;
    if (!Read_File_Bytes(path, data, error))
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
    // File mode: Locate maps each RVA through the parsed sections to file offsets.
    const ImageView view{file, &h};
    ExportTable exports;
    if (!Read_Export_Table(view, h.Directories[Directory_Export], exports, error) ||
        !Read_Export_Names(view, exports, &info.Exports, error) ||
        !Walk_Imports(view, h.Directories[Directory_Import], error,
                      [&](const std::string& dll, const std::string& function, uint64_t) {
                          info.Imports.push_back({dll, function});
                      })) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace winload

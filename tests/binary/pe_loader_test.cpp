// The PE loader on small DLLs laid out in the test: a well-formed one loads and
// gives its exports, imports and symbols; files that lie about their tables (counts far
// beyond the image, tables shared between descriptors, names without an end, RVAs past
// the image or the top of the address space, a file cut short) are refused with what is
// wrong, without the loader's memory growing with what the file claims.
#include "winload/pe_loader.h"

#include "tests/binary/pe_file.h"
#include "tests/support/scratch_directory.h"
#include "winload/windows_api.h"

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <filesystem>
#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Where the well-formed DLL keeps its tables, and the free room after them.
constexpr uint32_t Exports_At = 0x1000;
// Put_Exports puts the name table after the 40-byte directory and the two 4-byte function entries:
// 0x1000 + 40 + 8 = 0x1030.
constexpr uint32_t Export_Name_Table = Exports_At + 40 + 2 * 4; // after two functions
constexpr uint32_t Imports_At = 0x2000;
// The import tables written at 0x2000 end far below here, so rows may lay their own tables from
// this RVA on while the well-formed tables stay intact.
constexpr uint32_t Free = 0x3000;
constexpr uint32_t Section_Size = 0x10000;
// 0x1000 + 0x10000 = 0x11000 (69632), the image size the constructor writes and the first RVA past
// the section.
constexpr uint32_t Image_End = PeFile::Section_Rva + Section_Size;

// Each caller gets its own copy, so every hostile row starts from the same well-formed bytes and
// edits only what it breaks.
PeFile Well_Formed_Dll() {
    PeFile dll(Section_Size);
    dll.Put_Exports(Exports_At, {"Answer", "Question"});
    dll.Put_Imports(Imports_At, "KERNEL32.dll", {"GetLastError", "GetCurrentThreadId"});
    return dll;
}

// The most memory this process has held so far, in KiB.
long Peak_Kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A high-water mark, so it never falls; callers compare two readings taken around the work
    // they measure.
    return usage.ru_maxrss;
}

class PeLoader : public ::testing::Test {
  protected:
    // Each test must unload every module it loads, or this check fails.
    void TearDown() override {
        EXPECT_EQ(winload::Pe_Module_Named("tiny.dll"), nullptr) << "a module stayed loaded";
    }

    ScratchDirectory scratch_;
};

TEST_F(PeLoader, a_small_well_formed_dll_gives_its_exports_imports_and_symbols) {
    PeFile dll = Well_Formed_Dll();
    // "_short" fits the 8-byte inline name with room for padding, "_eightch" fills all 8 bytes
    // with no NUL, and the long name goes to the string table. For "_wraps", 0x1000 + 0xfffff000
    // overflows to 0 in 32 bits.
    dll.Put_Symbols({{"_short", 0x10},
                     {"_eightch", 0x20},
                     {"_a_symbol_with_a_long_name", 0x30},
                     {"_wraps", 0xfffff000}}); // past 4 GiB, or at the image's base in 32 bits
    dll.Write("tiny.dll");

    winload::PeImageInfo info;
    std::string error;
    ASSERT_TRUE(winload::Read_Pe_Image("tiny.dll", info, error)) << error;
    EXPECT_TRUE(info.Is_Dll);
    // Constructor's Section_Rva + section size: 0x1000 + 0x10000.
    EXPECT_EQ(info.Image_Size, Image_End);
    EXPECT_THAT(info.Exports, ElementsAre("Answer", "Question"));
    // One entry per imported function, so index 1 is the second function of the one descriptor.
    ASSERT_EQ(info.Imports.size(), 2u);
    EXPECT_EQ(info.Imports[1].Dll, "KERNEL32.dll");
    EXPECT_EQ(info.Imports[1].Function, "GetCurrentThreadId");

    winload::PeModule* module = winload::Load_Pe_Module("tiny.dll", error);
    ASSERT_NE(module, nullptr) << error;
    auto* const base = static_cast<unsigned char*>(winload::Pe_Module_Handle(module));
    void* const answer = winload::Pe_Module_Export(module, "Answer");
    ASSERT_NE(answer, nullptr);
    // Put_Exports gives each function the RVA of its own name, so the mapped address holds the
    // text "Answer".
    EXPECT_STREQ(static_cast<const char*>(answer), "Answer") << "the address of its own name";
    // Ordinal base 1: ordinal 2 is index 1, "Question"; ordinal 3 is past the two functions.
    EXPECT_EQ(winload::Pe_Module_Export_Ordinal(module, 2),
              winload::Pe_Module_Export(module, "Question"));
    // A prefix or a longer name must not match; lookup is by the whole name.
    EXPECT_EQ(winload::Pe_Module_Export(module, "Answe"), nullptr);
    EXPECT_EQ(winload::Pe_Module_Export(module, "Answers"), nullptr);
    EXPECT_EQ(winload::Pe_Module_Export_Ordinal(module, 3), nullptr);
    // The address table (right after the lookup table of two entries and its end) holds the
    // shims' functions.
    const void* slot = nullptr;
    // Lookup table at 0x2028 has two entries and a zero end (12 bytes), so the address table
    // starts at 0x2034.
    std::memcpy(&slot, base + Imports_At + 40 + 12, sizeof slot);
    EXPECT_EQ(slot, winload::Windows_Import("KERNEL32.dll", "GetLastError"));
    // A symbol resolves to base + section RVA + its value.
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_short"), base + PeFile::Section_Rva + 0x10);
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_eightch"), base + PeFile::Section_Rva + 0x20);
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_a_symbol_with_a_long_name"),
              base + PeFile::Section_Rva + 0x30);
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_shor"), nullptr);
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_a_symbol"), nullptr);
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_wraps"), nullptr);
    winload::Unload_Pe_Module(module);

    // A symbol table claiming more symbols than the file holds is taken for none.
    dll.Set32(PeFile::Coff_Symbol_Count, 0xffffffff);
    dll.Write("tiny.dll");
    // The bogus count must not fail the load, only drop the symbols.
    module = winload::Load_Pe_Module("tiny.dll", error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(winload::Pe_Module_Symbol(module, "_short"), nullptr);
    winload::Unload_Pe_Module(module);
}

// Import descriptors at `Free`, `count` of them, each with its lookup table `shift` bytes
// after the one before (0: all share one table) of `entries` imports of the function "N"
// from `library`.
void Import_Bomb(PeFile& dll, const std::string& library, uint32_t count, uint32_t shift,
                 uint32_t entries) {
    // Tables start after `count` descriptors and the zeroed one that ends them; for 1000
    // descriptors, 0x3000 + 20020 = 0x7e34. 5000 entries end at 0xcc54, below `name`.
    const uint32_t tables = Free + count * 20 + 20, name = 0xf000, dll_name = 0xf100;
    // A 2-byte hint at 0xf000, then the name, so every entry points at 0xf000.
    dll.Put_Name(name + 2, "N");
    dll.Put_Name(dll_name, library);
    for (uint32_t i = 0; i < entries; ++i)
        dll.Put32(tables + 4 * i, name);
    for (uint32_t d = 0; d < count; ++d)
        dll.Put_Descriptor(Free + 20 * d, 0, dll_name, tables + shift * d);
    // The size counts the zeroed descriptor that ends the list.
    dll.Set_Directory(PeFile::Import, Free, count * 20 + 20);
}

TEST_F(PeLoader, files_that_lie_about_their_tables_are_refused_with_what_is_wrong) {
    struct Row {
        const char* Name;
        std::function<void(PeFile&)> Make;
        std::string Reason;
        // Such rows must pass Read_Pe_Image and fail only in Load_Pe_Module.
        bool Load_Only = false; // found only when the image is mapped and relocated
    };
    // Decimal, 69632, as the entry-point message prints the size.
    const auto image_end = std::to_string(Image_End);
    // First row's bound: (0x11000 − 0x1030) / 4 = 16372 names. The cut rows end inside, in turn,
    // the COFF header (0x44–0x58), the optional header (0x58–0x138), the section table
    // (0x138–0x160) and the section data (0x200–0x10200).
    const Row rows[] = {
        {"an export directory that claims 4294967295 names",
         [](PeFile& dll) { dll.Put32(Exports_At + PeFile::Export_Name_Count, 0xffffffff); },
         "export directory claims 4294967295 names; the image holds at most " +
             std::to_string((Image_End - Export_Name_Table) / 4)},
        {"an export function table at the top of the address space",
         [](PeFile& dll) { dll.Put32(Exports_At + PeFile::Export_Functions, 0xfffffff0); },
         "export directory claims 2 functions; the image holds at most 0"},
        {"an export directory at the top of the address space",
         [](PeFile& dll) { dll.Set_Directory(PeFile::Export, 0xfffffff0, 40); },
         "truncated export directory"},
        {"an export name outside the image",
         [](PeFile& dll) { dll.Put32(Export_Name_Table, 0x7ffffff0); },
         "export name 0 lies outside the image"},
        {"an export name that runs to the end of the image",
         [](PeFile& dll) {
             // Name 1's pointer aims at the last four bytes, filled with no NUL, so the name
             // reaches the image end.
             dll.Put32(Export_Name_Table + 4, Image_End - 4);
             dll.Put_Bytes(Image_End - 4, "abcd");
         },
         "export name 1 is not NUL-terminated inside the image"},
        {"3000 export names that are all one long name",
         [](PeFile& dll) {
             // 3000 names of 101 bytes each take 303000 bytes, beyond the image's 69632. The name
             // table at 0x3000 ends at 0x5ee0, and the 6000-byte ordinal table at 0x8000 ends
             // before the name at 0xa000.
             dll.Put32(Exports_At + PeFile::Export_Name_Count, 3000);
             dll.Put32(Exports_At + PeFile::Export_Names, Free);
             dll.Put32(Exports_At + 36, 0x8000); // the ordinals
             dll.Put_Name(0xa000, std::string(100, 'a'));
             for (uint32_t i = 0; i < 3000; ++i)
                 dll.Put32(Free + 4 * i, 0xa000);
         },
         "export names take more bytes than the image's"},
        {"1000 import descriptors sharing one lookup table of 5000 entries",
         [](PeFile& dll) { Import_Bomb(dll, "KERNEL32.dll", 1000, 0, 5000); },
         "import descriptors 0 and 1 (KERNEL32.dll) share the lookup table at RVA 0x7e34"},
        {"1000 import descriptors whose lookup tables overlap",
         [](PeFile& dll) { Import_Bomb(dll, "k", 1000, 4, 5000); },
         "import lookup tables hold more entries than the image has room for"},
        {"3000 imports that are all one long name",
         [](PeFile& dll) {
             // 3000 entries of a 2-byte hint and 61 bytes of name take 183000 bytes, over 2 ×
             // 69632 = 139264. The zero after the last entry at 0x5ee0 ends the table.
             dll.Put_Name(0xa002, std::string(60, 'f'));
             for (uint32_t i = 0; i < 3000; ++i)
                 dll.Put32(Free + 4 * i, 0xa000);
             // The first descriptor's lookup field now points at these 3000 entries.
             dll.Put32(Imports_At, Free);
         },
         "import names take more than twice the image's"},
        {"an import library name that runs to the end of the image",
         [](PeFile& dll) {
             // Three name bytes fill the image to its end with no NUL.
             dll.Put_Bytes(Image_End - 3, "KER");
             dll.Put32(Imports_At + 12, Image_End - 3);
         },
         "import library name of import descriptor 0 is not NUL-terminated inside the image"},
        {"an import library name longer than a file name",
         [](PeFile& dll) {
             // 300 bytes and the NUL fit easily in the free room.
             dll.Put_Name(Free, std::string(300, 'k'));
             dll.Put32(Imports_At + 12, Free);
         },
         "import library name of import descriptor 0 is longer than 255 bytes"},
        {"an import name that runs to the end of the image",
         [](PeFile& dll) {
             // The hint takes two bytes, leaving "ab" as the last two bytes of the image.
             dll.Put_Bytes(Image_End - 4, std::string("\1\0ab", 4)); // a hint, then "ab"
             // The first entry of the well-formed lookup table.
             dll.Put32(Imports_At + 40, Image_End - 4);
         },
         "import name 0 of KERNEL32.dll is not NUL-terminated inside the image"},
        {"an import directory at the top of the address space",
         [](PeFile& dll) { dll.Set_Directory(PeFile::Import, 0xfffffff0, 40); },
         "truncated import directory"},
        {"an import lookup table without its end",
         [](PeFile& dll) {
             // Both entries are nonzero and fill the image's last 8 bytes, so no zero entry ends
             // the table inside the image.
             dll.Put32(Image_End - 8, Imports_At + 40 + 24); // the first import's name
             dll.Put32(Image_End - 4, Imports_At + 40 + 24);
             dll.Put32(Imports_At, Image_End - 8);
         },
         "import lookup table of KERNEL32.dll runs out of the image"},
        {"a section beyond the image", [](PeFile& dll) { dll.Set32(PeFile::Image_Size, 0x2000); },
         "section 0 lies outside the image"},
        {"section data beyond the file",
         [](PeFile& dll) { dll.Set32(PeFile::Section_Raw_Pointer, 0x300); },
         "section 0 lies outside the file"},
        {"65535 sections", [](PeFile& dll) { dll.Set16(PeFile::Coff_Section_Count, 0xffff); },
         "section table claims 65535 sections; the loader takes at most 96"},
        {"an entry point beyond the image",
         [](PeFile& dll) { dll.Set32(PeFile::Entry_Point, Image_End); },
         "entry point 0x11000 lies outside the image of " + image_end + " bytes"},
        {"a file cut in its COFF header", [](PeFile& dll) { dll.Bytes().resize(0x50); },
         "truncated COFF header"},
        {"a file cut in its optional header", [](PeFile& dll) { dll.Bytes().resize(0x100); },
         "truncated optional header"},
        {"a file cut in its section table", [](PeFile& dll) { dll.Bytes().resize(0x140); },
         "headers larger than the image or the file"},
        {"a file cut in its section's data", [](PeFile& dll) { dll.Bytes().resize(0x1000); },
         "section 0 lies outside the file"},
        {"a relocation table beyond the image",
         [](PeFile& dll) { dll.Set_Directory(PeFile::Relocation, Image_End - 0x100, 0x200); },
         "relocation table lies outside the image", true},
        {"a relocation block shorter than its header",
         [](PeFile& dll) {
             // Page 0x1000 with a block size of 4, less than the 8-byte block header itself.
             dll.Put32(Free, 0x1000);
             dll.Put32(Free + 4, 4);
             dll.Set_Directory(PeFile::Relocation, Free, 8);
         },
         "malformed relocation block", true},
        {"a relocation of the last bytes of the address space",
         [](PeFile& dll) {
             // The 10-byte block is the 8-byte header and one entry. Entry 0x3fff has type 3 in
             // its top 4 bits and offset 0xfff, so the target is 0xfffff000 + 0xfff = 0xffffffff.
             dll.Put32(Free, 0xfffff000);
             dll.Put32(Free + 4, 10);
             dll.Put16(Free + 8, 0x3fff);
             dll.Set_Directory(PeFile::Relocation, Free, 10);
         },
         "relocation target 0xffffffff lies outside the image", true},
        {"TLS callbacks below the image",
         [](PeFile& dll) {
             // Offset 12 of the 24-byte TLS directory holds the callback address, a VA; 0x10 is
             // far below the image base 0x10000000.
             dll.Put32(Free + 12, 0x10);
             dll.Set_Directory(PeFile::Tls, Free, 24);
         },
         "TLS directory points outside the image", true},
        {"an import address table beyond the image",
         [](PeFile& dll) { dll.Put32(Imports_At + 16, Image_End); },
         "import address table lies outside the image", true},
    };
    // The loop below must not push the peak 64 MiB above this, though the import-bomb rows claim
    // millions of entries.
    const long peak_before = Peak_Kilobytes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        PeFile dll = Well_Formed_Dll();
        row.Make(dll);
        dll.Write("tiny.dll");
        std::string error;
        winload::PeImageInfo info;
        // Load_Only rows parse cleanly and must fail only once mapped.
        if (row.Load_Only) {
            EXPECT_TRUE(winload::Read_Pe_Image("tiny.dll", info, error)) << error;
        } else {
            EXPECT_FALSE(winload::Read_Pe_Image("tiny.dll", info, error));
            EXPECT_THAT(error, HasSubstr(row.Reason));
        }
        // Cleared so the load's own message is checked, prefixed by the file name.
        error.clear();
        // Every row, Load_Only or not, must be refused by the loader.
        EXPECT_EQ(winload::Load_Pe_Module("tiny.dll", error), nullptr);
        EXPECT_THAT(error, HasSubstr("tiny.dll: " + row.Reason));
    }
    // The shared tables alone make 5 million imports to walk and list.
    EXPECT_LT(Peak_Kilobytes() - peak_before, 64 * 1024) << "KiB more at the peak";

    // A folder opens as a stream, and reads as nothing.
    std::filesystem::create_directory("folder.dll");
    std::string error;
    // The directory must be refused by name rather than read as an empty file.
    EXPECT_EQ(winload::Load_Pe_Module("folder.dll", error), nullptr);
    EXPECT_EQ(error, "folder.dll: not a file");
}

TEST_F(PeLoader, imports_it_does_not_serve_are_named_once_each_and_the_rest_counted) {
    // Two descriptors of KERNEL32.dll: 40 functions the stand-in does not serve, and then
    // the first of them 2000 times.
    PeFile dll = Well_Formed_Dll();
    // Hint/name entries every 32 bytes from 0x6000: 2 hint bytes and up to 10 name bytes. The
    // 40-entry lookup table at 0x3000 ends at 0x30a0, and the 2000-entry one at 0x7000 ends at
    // 0x8f40, below its address table at 0x9000.
    const uint32_t dll_name = 0x5000, names = 0x6000;
    dll.Put_Name(dll_name, "KERNEL32.dll");
    for (uint32_t i = 0; i < 40; ++i) {
        dll.Put_Name(names + 32 * i + 2, "Missing" + std::to_string(i));
        dll.Put32(0x3000 + 4 * i, names + 32 * i);
    }
    for (uint32_t i = 0; i < 2000; ++i)
        dll.Put32(0x7000 + 4 * i, names);
    // These overwrite the well-formed descriptor; the zeroed third one, counted in the size 60,
    // ends the list.
    dll.Put_Descriptor(Imports_At, 0x3000, dll_name, 0x3200);
    dll.Put_Descriptor(Imports_At + 20, 0x7000, dll_name, 0x9000);
    dll.Put_Descriptor(Imports_At + 40, 0, 0, 0);
    dll.Set_Directory(PeFile::Import, Imports_At, 60);
    dll.Write("tiny.dll");

    winload::PeImageInfo info;
    std::string error;
    ASSERT_TRUE(winload::Read_Pe_Image("tiny.dll", info, error)) << error;
    // 40 + 2000 entries, with each repeat listed.
    EXPECT_EQ(info.Imports.size(), 2040u);
    EXPECT_EQ(winload::Load_Pe_Module("tiny.dll", error), nullptr);
    EXPECT_THAT(error,
                HasSubstr("the stand-in serves none of these imports: KERNEL32.dll!Missing0, "
                          "KERNEL32.dll!Missing1, "));
    // Only 32 names are spelled out; the remaining 8 distinct names are counted. If the 2000
    // repeats of Missing0 were counted, the tail would read "and 2008 more".
    EXPECT_THAT(error, HasSubstr("KERNEL32.dll!Missing31 and 8 more"));
    EXPECT_EQ(error.find("Missing32"), std::string::npos);
    EXPECT_EQ(error.find("Missing0"), error.rfind("Missing0")) << "named more than once";
}

} // namespace

// A small PE32 DLL laid out byte by byte, for tests of the PE loader: the headers and one
// section at RVA 0x1000 that ends the image, whose bytes a test fills with tables, names
// and data before writing the file. No entry point, no relocations, no code:
// loading it runs nothing of it. A test makes it hostile by writing what a well-formed file
// would not hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class PeFile {
  public:
    static constexpr uint32_t Image_Base = 0x10000000;
    static constexpr uint32_t Section_Rva = 0x1000;
    static constexpr uint32_t Headers_Size = 0x200; // the section's data follows in the file

    // Header fields, by offset in the file.
    static constexpr uint32_t Pe_Offset = 0x40;
    static constexpr uint32_t Coff = Pe_Offset + 4;
    static constexpr uint32_t Coff_Section_Count = Coff + 2;
    static constexpr uint32_t Coff_Symbol_Table = Coff + 8;
    static constexpr uint32_t Coff_Symbol_Count = Coff + 12;
    static constexpr uint32_t Optional = Coff + 20;
    static constexpr uint32_t Optional_Size = 0xe0;
    static constexpr uint32_t Entry_Point = Optional + 16;
    static constexpr uint32_t Image_Size = Optional + 56;
    static constexpr uint32_t Section_Table = Optional + Optional_Size;
    static constexpr uint32_t Section_Virtual_Size = Section_Table + 8;
    static constexpr uint32_t Section_Virtual_Address = Section_Table + 12;
    static constexpr uint32_t Section_Raw_Size = Section_Table + 16;
    static constexpr uint32_t Section_Raw_Pointer = Section_Table + 20;

    enum Directory : uint32_t { Export = 0, Import = 1, Relocation = 5, Tls = 9 };

    explicit PeFile(uint32_t section_size = 0x1000)
        : bytes_(Headers_Size + section_size, '\0'), section_size_(section_size) {
        Set16(0, 0x5a4d); // "MZ"
        Set32(0x3c, Pe_Offset);
        Set32(Pe_Offset, 0x00004550); // "PE\0\0"
        Set16(Coff, 0x14c);           // i386
        Set16(Coff_Section_Count, 1);
        Set16(Coff + 16, Optional_Size);
        Set16(Coff + 18, 0x2102); // a 32-bit executable DLL
        Set16(Optional, 0x10b);   // PE32
        Set32(Optional + 28, Image_Base);
        Set32(Optional + 32, 0x1000); // section alignment
        Set32(Optional + 36, 0x200);  // file alignment
        Set32(Image_Size, Section_Rva + section_size);
        Set32(Optional + 60, Headers_Size);
        Set32(Optional + 92, 16); // data directories
        std::memcpy(&bytes_[Section_Table], ".data", 5);
        Set32(Section_Virtual_Size, section_size);
        Set32(Section_Virtual_Address, Section_Rva);
        Set32(Section_Raw_Size, section_size);
        Set32(Section_Raw_Pointer, Headers_Size);
        Set32(Section_Table + 36, 0xc0000040); // initialised data, read and write
    }

    // The RVA just past the image.
    uint32_t End() const { return Section_Rva + section_size_; }

    // Header fields by offset in the file.
    void Set16(uint32_t offset, uint16_t value) { Put(offset, &value, sizeof value); }
    void Set32(uint32_t offset, uint32_t value) { Put(offset, &value, sizeof value); }
    void Set_Directory(Directory which, uint32_t rva, uint32_t size) {
        Set32(Optional + 96 + which * 8, rva);
        Set32(Optional + 96 + which * 8 + 4, size);
    }

    // The section's bytes, by RVA.
    void Put16(uint32_t rva, uint16_t value) { Put(At(rva, sizeof value), &value, sizeof value); }
    void Put32(uint32_t rva, uint32_t value) { Put(At(rva, sizeof value), &value, sizeof value); }
    void Put_Bytes(uint32_t rva, const std::string& bytes) {
        Put(At(rva, bytes.size()), bytes.data(), bytes.size());
    }
    // A name and its NUL; the RVA after them.
    uint32_t Put_Name(uint32_t rva, const std::string& name) {
        Put_Bytes(rva, name + '\0');
        return rva + static_cast<uint32_t>(name.size()) + 1;
    }

    // An export directory at `at` (40 bytes, ordinal base 1) and its tables after it: the
    // function table (each export's address is the RVA of its own name), the name table and
    // the ordinal table, then the names. The RVA after them.
    uint32_t Put_Exports(uint32_t at, const std::vector<std::string>& names) {
        const auto n = static_cast<uint32_t>(names.size());
        const uint32_t functions = at + 40, name_table = functions + 4 * n,
                       ordinals = name_table + 4 * n;
        uint32_t text = ordinals + 2 * n;
        Put32(at + 16, 1);
        Put32(at + 20, n);
        Put32(at + 24, n);
        Put32(at + 28, functions);
        Put32(at + 32, name_table);
        Put32(at + 36, ordinals);
        for (uint32_t i = 0; i < n; ++i) {
            Put32(functions + 4 * i, text);
            Put32(name_table + 4 * i, text);
            Put16(ordinals + 2 * i, static_cast<uint16_t>(i));
            text = Put_Name(text, names[i]);
        }
        Set_Directory(Export, at, text - at);
        return text;
    }
    // Field offsets in the export directory.
    static constexpr uint32_t Export_Function_Count = 20, Export_Name_Count = 24,
                              Export_Functions = 28, Export_Names = 32;

    // An import descriptor: its lookup table, library name and address table.
    void Put_Descriptor(uint32_t at, uint32_t lookup, uint32_t name, uint32_t address_table) {
        Put32(at, lookup);
        Put32(at + 12, name);
        Put32(at + 16, address_table);
    }

    // Imports of one library's functions by name, the descriptor at `at` (with the empty
    // one that ends the list) and the tables after it. The RVA of the address table.
    uint32_t Put_Imports(uint32_t at, const std::string& dll,
                         const std::vector<std::string>& functions) {
        const auto n = static_cast<uint32_t>(functions.size());
        const uint32_t lookup = at + 40, address_table = lookup + 4 * (n + 1);
        uint32_t text = address_table + 4 * (n + 1);
        for (uint32_t i = 0; i < n; ++i) {
            Put32(lookup + 4 * i, text);
            Put32(address_table + 4 * i, text);
            text = Put_Name(text + 2, functions[i]); // after the hint
        }
        Put_Descriptor(at, lookup, text, address_table);
        Put_Name(text, dll);
        Set_Directory(Import, at, 40);
        return address_table;
    }

    // A COFF symbol table at the end of the file: symbols of the section (by name and
    // offset in it), long names in the string table after them.
    void Put_Symbols(const std::vector<std::pair<std::string, uint32_t>>& symbols) {
        std::string table, strings(4, '\0');
        for (const auto& [name, value] : symbols) {
            char record[18] = {};
            if (name.size() <= 8) {
                std::memcpy(record, name.data(), name.size());
            } else {
                const auto offset = static_cast<uint32_t>(strings.size());
                std::memcpy(record + 4, &offset, 4);
                strings += name + '\0';
            }
            std::memcpy(record + 8, &value, 4);
            record[12] = 1; // section 1
            record[16] = 2; // external
            table.append(record, sizeof record);
        }
        const auto size = static_cast<uint32_t>(strings.size());
        std::memcpy(&strings[0], &size, 4);
        Set32(Coff_Symbol_Table, static_cast<uint32_t>(bytes_.size()));
        Set32(Coff_Symbol_Count, static_cast<uint32_t>(symbols.size()));
        bytes_ += table + strings;
    }

    std::string& Bytes() { return bytes_; }

    void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << bytes_; }

  private:
    // The file offset of `size` bytes at `rva` of the section.
    uint32_t At(uint32_t rva, size_t size) const {
        if (rva < Section_Rva || rva - Section_Rva + size > section_size_)
            throw std::out_of_range("PeFile: RVA " + std::to_string(rva) +
                                    " is not in the section");
        return Headers_Size + (rva - Section_Rva);
    }
    void Put(uint32_t offset, const void* data, size_t size) {
        if (offset + size > bytes_.size())
            throw std::out_of_range("PeFile: offset " + std::to_string(offset) + " past the file");
        std::memcpy(&bytes_[offset], data, size);
    }

    std::string bytes_;
    uint32_t section_size_;
};

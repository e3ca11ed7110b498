// The version resource of the Windows binaries, as Explorer's Properties, the plugin host
// and an admin script read it: read here out of each file's resource directory, without
// Windows, from the built files and from those that ship (stripped).
#include "winload/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using winload::pe::Bytes;
using winload::pe::ImageView;

constexpr uint32_t Resource_Directory = 2;
constexpr uint32_t Rt_Version = 16;
constexpr uint32_t Fixed_Info_Signature = 0xfeef04bd;

// What a file's version resource says.
struct VersionInfo {
    uint32_t File_Version[2] = {}, Product_Version[2] = {}; // most and least significant
    uint32_t File_Type = 0;
    std::map<std::string, std::string> Strings; // of every string table
};

// Reads the resource tree's data of the first entry at each level below `type`. Every
// read is bounded by the resource section's bytes.
class ResourceReader {
  public:
    explicit ResourceReader(const std::string& path) {
        if (!winload::pe::Read_File_Bytes(path, file_, error_))
            return;
        Bytes bytes{file_.data(), file_.size()};
        if (!winload::pe::Parse_Headers(bytes, headers_, error_))
            return;
        view_ = ImageView{bytes, &headers_};
        ok_ = true;
    }

    // The bytes of the first resource of `type`, or an error.
    bool First_Of_Type(uint32_t type, std::vector<unsigned char>& data, std::string& error) {
        if (!ok_)
            return Fail(error, error_);
        const uint32_t root = headers_.Directories[Resource_Directory].Rva;
        if (root == 0)
            return Fail(error, "no resource directory");
        uint32_t entry = 0;
        if (!Find_Entry(root, type, entry) || !(entry & 0x80000000u))
            return Fail(error, "no version resource");
        // Name, then language: the first of each.
        for (int level = 0; level < 2; ++level) {
            if (!Find_Entry(root + (entry & 0x7fffffffu), 0, entry, true))
                return Fail(error, "an empty level in the resource tree");
        }
        if (entry & 0x80000000u)
            return Fail(error, "the resource tree is deeper than three levels");
        uint32_t data_rva = 0, size = 0;
        if (!view_.Read(root + entry, data_rva) || !view_.Read(root + entry + 4, size))
            return Fail(error, "a resource data entry outside the section");
        uint64_t offset = 0, room = 0;
        if (!view_.Locate(data_rva, offset, room) || room < size)
            return Fail(error, "resource data outside the file");
        data.assign(file_.data() + offset, file_.data() + offset + size);
        return true;
    }

  private:
    static bool Fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }

    // The entry of the directory at `dir` whose id is `id` (or its first, when `first`):
    // its offset field.
    bool Find_Entry(uint32_t dir, uint32_t id, uint32_t& entry, bool first = false) const {
        uint16_t named = 0, ids = 0;
        if (!view_.Read(dir + 12, named) || !view_.Read(dir + 14, ids))
            return false;
        for (uint32_t i = 0; i < uint32_t(named) + ids; ++i) {
            uint32_t name = 0, offset = 0;
            if (!view_.Read(dir + 16 + 8 * i, name) || !view_.Read(dir + 20 + 8 * i, offset))
                return false;
            if (first || (!(name & 0x80000000u) && name == id)) {
                entry = offset;
                return true;
            }
        }
        return false;
    }

    std::vector<unsigned char> file_;
    winload::pe::Headers headers_;
    ImageView view_{{nullptr, 0}, nullptr};
    bool ok_ = false;
    std::string error_;
};

// One node of the version data: length, value length, type, UTF-16 key, value, children,
// each part aligned to 4 bytes from the start of the data.
class VersionData {
  public:
    explicit VersionData(const std::vector<unsigned char>& data) : data_(data) {}

    bool Read(VersionInfo& info, std::string& error) {
        size_t end = 0, value = 0, children = 0;
        std::string key;
        uint16_t value_length = 0, type = 0;
        if (!Node(0, data_.size(), key, value, value_length, type, children, end) ||
            key != "VS_VERSION_INFO")
            return Fail(error, "the version data does not start with VS_VERSION_INFO");
        uint32_t fixed[13] = {};
        if (value_length < sizeof fixed || value + sizeof fixed > end)
            return Fail(error, "no fixed file information");
        std::memcpy(fixed, data_.data() + value, sizeof fixed);
        if (fixed[0] != Fixed_Info_Signature)
            return Fail(error, "the fixed file information has the wrong signature");
        info.File_Version[0] = fixed[2];
        info.File_Version[1] = fixed[3];
        info.Product_Version[0] = fixed[4];
        info.Product_Version[1] = fixed[5];
        info.File_Type = fixed[9];
        return Strings(children, end, 0, info, error);
    }

  private:
    static bool Fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }
    static size_t Align(size_t at) { return (at + 3) & ~size_t(3); }

    uint16_t Word(size_t at) const { return uint16_t(data_[at] | data_[at + 1] << 8); }

    // A UTF-16 text of ASCII letters from `at`, ending at a NUL before `end`.
    bool Text(size_t at, size_t end, std::string& text, size_t& after) const {
        text.clear();
        for (; at + 2 <= end; at += 2) {
            const uint16_t c = Word(at);
            if (c == 0) {
                after = at + 2;
                return true;
            }
            text += c < 128 ? char(c) : '?';
        }
        return false;
    }

    bool Node(size_t at, size_t limit, std::string& key, size_t& value, uint16_t& value_length,
              uint16_t& type, size_t& children, size_t& end) const {
        if (at + 6 > limit)
            return false;
        end = at + Word(at);
        value_length = Word(at + 2);
        type = Word(at + 4);
        size_t after_key = 0;
        if (end > limit || Word(at) < 6 || !Text(at + 6, end, key, after_key))
            return false;
        value = Align(after_key);
        const size_t value_bytes = type == 1 ? 2 * size_t(value_length) : value_length;
        if (value + value_bytes > end)
            return false;
        children = Align(value + value_bytes);
        return true;
    }

    // StringFileInfo's tables and their strings; VarFileInfo is skipped. `depth` 0 is the
    // level of StringFileInfo, 1 of the tables, 2 of the strings.
    bool Strings(size_t at, size_t end, int depth, VersionInfo& info, std::string& error) const {
        while (at < end) {
            std::string key;
            size_t value = 0, children = 0, node_end = 0;
            uint16_t value_length = 0, type = 0;
            if (!Node(at, end, key, value, value_length, type, children, node_end))
                return Fail(error, "a damaged node in the version data");
            if (depth == 2) {
                std::string text;
                size_t after = 0;
                if (!Text(value, node_end, text, after) && value_length != 0)
                    return Fail(error, "the value of " + key + " is not terminated");
                info.Strings[key] = text;
            } else if (depth == 1 || key == "StringFileInfo") {
                if (!Strings(children, node_end, depth + 1, info, error))
                    return false;
            }
            if (node_end <= at)
                return Fail(error, "a node of no length in the version data");
            at = Align(node_end);
        }
        return true;
    }

    const std::vector<unsigned char>& data_;
};

// The project's version as the resource's four numbers: 1.0 is 1.0.0.0.
void Version_Numbers(const std::string& version, uint32_t out[2]) {
    uint32_t parts[4] = {};
    std::istringstream in(version);
    std::string part;
    for (int i = 0; i < 4 && std::getline(in, part, '.'); ++i)
        parts[i] = uint32_t(std::stoul(part));
    out[0] = parts[0] << 16 | parts[1];
    out[1] = parts[2] << 16 | parts[3];
}

TEST(VersionResource, the_dll_and_the_simulator_carry_the_projects_version_and_their_names) {
    constexpr uint32_t Vft_App = 1, Vft_Dll = 2;
    struct Case {
        std::string path;
        const char* file_name;
        const char* internal_name;
        uint32_t file_type;
    };
    const std::string built = TARNWICK_WIN32_BUILD;
    const Case cases[] = {
        {built + "/Tarnwick.dll", "Tarnwick.dll", "Tarnwick", Vft_Dll},
        {built + "/tarnwick-sim.exe", "tarnwick-sim.exe", "tarnwick-sim", Vft_App},
        // As shipped, without debugging information: the resource stays.
        {built + "/package/Tarnwick.dll", "Tarnwick.dll", "Tarnwick", Vft_Dll},
        {built + "/package/tarnwick-sim.exe", "tarnwick-sim.exe", "tarnwick-sim", Vft_App},
    };
    uint32_t version[2];
    Version_Numbers(TARNWICK_PLUGIN_VERSION, version);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResourceReader reader(c.path);
        std::vector<unsigned char> data;
        std::string error;
        ASSERT_TRUE(reader.First_Of_Type(Rt_Version, data, error)) << error;
        VersionInfo info;
        ASSERT_TRUE(VersionData(data).Read(info, error)) << error;

        EXPECT_EQ(info.File_Version[0], version[0]);
        EXPECT_EQ(info.File_Version[1], version[1]);
        EXPECT_EQ(info.Product_Version[0], version[0]);
        EXPECT_EQ(info.Product_Version[1], version[1]);
        EXPECT_EQ(info.File_Type, c.file_type);
        EXPECT_EQ(info.Strings["FileVersion"], TARNWICK_PLUGIN_VERSION);
        EXPECT_EQ(info.Strings["ProductVersion"], TARNWICK_PLUGIN_VERSION);
        EXPECT_EQ(info.Strings["ProductName"], "Tarnwick");
        EXPECT_EQ(info.Strings["OriginalFilename"], c.file_name);
        EXPECT_EQ(info.Strings["InternalName"], c.internal_name);
        EXPECT_NE(info.Strings["FileDescription"], "");
        EXPECT_NE(info.Strings["LegalCopyright"], "");
    }
}

} // namespace

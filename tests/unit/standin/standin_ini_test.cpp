// The stand-in's INI routines: the syntax README.md documents, the integer reader, and a
// text written into the caller's buffer without going past its size.
#include "standin/ini.h"

#include "tests/support/scratch_directory.h"
#include "tests/support/standin_test.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Each test loads at most one INI object into ini_, and TearDown releases whatever is left there;
// a test that releases the object itself must set ini_ to null so it is not released a second
// time.
class StandinIni : public StandinTest {
  protected:
    void TearDown() override {
        if (ini_)
            standin::INI_Release(ini_);
        StandinTest::TearDown();
    }
    // The file is written as data/test.ini but named to INI_Load as plain "test.ini", so these
    // tests rely on INI_Load looking under data/.
    void Load(const std::string& bytes) {
        Write_File("data/test.ini", bytes);
        ini_ = standin::INI_Load("test.ini");
    }
    std::string String(const char* section, const char* key, const char* default_value = "-") {
        // Far larger than the 10000-character Long value, so no row of the syntax test is cut
        // short by the buffer.
        char buffer[20000];
        standin::INI_Get_String(ini_, section, key, default_value, buffer, sizeof buffer);
        return buffer;
    }
    int32_t Int(const char* section, const char* key) {
        // The default of -99 lets a missing key (Missing) be told apart from a present key that
        // reads as 0 (Text, Empty, Hex).
        return standin::INI_Get_Int(ini_, section, key, -99);
    }

    ScratchDirectory directory;
    void* ini_ = nullptr;
};

TEST_F(StandinIni, the_syntax_reads_as_documented) {
    const std::string long_value(10000, 'v');
    // The text mixes LF and CRLF endings, has comment lines led by blanks, a repeated key, lines
    // with no '=' or no key, bytes above 0x7f, an unclosed section header, a second General
    // section in lower case, and no final newline.
    Load("Orphan=before any section\n"
         "[General]\r\n"
         "  Spaced  =  a value with  inner  blanks \t\r\n"
         "; Commented=1\n"
         "   # Hashed=1\n"
         "Inline=text ; not a comment\n"
         "Twice=first\n"
         "Twice=second\n"
         "NoEquals\n"
         "=no key\n"
         "Empty=\n"
         "High=\xc3\xa4\xff\n"
         "Long=" +
         long_value +
         "\n"
         "[Broken\n"
         "AfterBroken=still General\n"
         "[ Map ] trailing text\n"
         "Key=map\n"
         "[general]\n"
         "Twice=third\n"
         "Merged=yes");
    // The rows expect: the first Twice wins even over the later [general]; section and key names
    // match in any letter case; AfterBroken stays in General because "[Broken" is no header; "[
    // Map ] trailing text" still opens Map; Orphan, read before any section, is in none.
    struct Row {
        const char* section;
        const char* key;
        std::string value; // "-" is the default: not found
    } rows[] = {
        {"General", "Orphan", "-"},
        {"General", "Spaced", "a value with  inner  blanks"},
        {"GENERAL", "spaced", "a value with  inner  blanks"},
        {"General", "Commented", "-"},
        {"General", "Hashed", "-"},
        {"General", "Inline", "text ; not a comment"},
        {"General", "Twice", "first"},
        {"General", "NoEquals", "-"},
        {"General", "", "-"},
        {"General", "Empty", ""},
        {"General", "High", "\xc3\xa4\xff"},
        {"General", "Long", long_value},
        {"General", "AfterBroken", "still General"},
        {"Map", "Key", "map"},
        {"General", "Merged", "yes"},
        {"Other", "Key", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(String(row.section, row.key), row.value);
    }
}

TEST_F(StandinIni, the_integer_reader_takes_the_leading_number_like_atoi) {
    Load("[N]\nPlain=42\nSigned=-7\nPlus=+5\nTrailing=12abc\nText=abc\nEmpty=\nHex=0x10\n"
         "Big=99999999999\nSmall=-99999999999\nLowest=-2147483648\n");
    // Like atoi, only a leading sign and digits count, so "12abc" gives 12 and "0x10" gives 0;
    // beyond atoi, values outside 32 bits clamp, so 99999999999 gives INT32_MAX.
    struct Row {
        const char* key;
        int32_t value;
    } rows[] = {{"Plain", 42},        {"Signed", -7},        {"Plus", 5},     {"Trailing", 12},
                {"Text", 0},          {"Empty", 0},          {"Hex", 0},      {"Big", INT32_MAX},
                {"Small", INT32_MIN}, {"Lowest", INT32_MIN}, {"Missing", -99}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(Int("N", row.key), row.value);
    }
}

TEST_F(StandinIni, a_text_never_goes_past_the_buffer_and_is_always_terminated) {
    Load("[S]\nKey=abcdef\n");
    // Size 0 must leave all 16 bytes as '#'; size 1 writes only the terminator; size 4 writes
    // "abc"; size 6 cuts to "abcde"; sizes 7 and 8 both hold all of "abcdef".
    for (uint32_t size : {0u, 1u, 4u, 6u, 7u, 8u}) {
        SCOPED_TRACE(size);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        standin::INI_Get_String(ini_, "S", "Key", "", buffer, size);
        const std::string expected = size ? std::string("abcdef").substr(0, size - 1) : "";
        if (size) {
            EXPECT_STREQ(buffer, expected.c_str());
        }
        // Bytes written are the kept text plus its terminator, e.g. 4 for size 4; every byte after
        // them must still be '#'.
        const size_t written = size ? expected.size() + 1 : 0;
        EXPECT_EQ(std::string(buffer + written, sizeof buffer - written),
                  std::string(sizeof buffer - written, '#'));
    }
}

// A missing file still yields an object, whose lookups return the caller's default; Ini_Counts
// tracks how many objects are live and how many were released.
TEST_F(StandinIni, a_missing_file_gives_an_empty_object_and_each_object_is_counted) {
    ini_ = standin::INI_Load("missing.ini");
    ASSERT_NE(ini_, nullptr);
    EXPECT_EQ(String("General", "Key", "fallback"), "fallback");
    EXPECT_EQ(standin::Ini_Counts().Live, 1u);
    standin::INI_Release(ini_);
    // Cleared so TearDown does not release the same object again.
    ini_ = nullptr;
    EXPECT_EQ(standin::Ini_Counts().Live, 0u);
    EXPECT_EQ(standin::Ini_Counts().Releases, 1u);
}

} // namespace

// What an operator's file is as text, and how the simulator shows text it did not write:
// encodings named by mark or by their NULs, lengths in characters and bytes, and no
// control byte or broken UTF-8 passed on to a terminal or into JSON.
#include "sim/text/system_text.h"
#include "sim/text/text_encoding.h"
#include "sim/text/timeline.h"

#include <gmock/gmock.h>

#include <sstream>
#include <string>

using namespace std::string_literals;

TEST(TextEncoding, a_file_is_named_by_its_byte_order_mark_its_nuls_or_its_control_bytes) {
    std::string junk = "\x7f"
                       "ELF\x01\x01\x01"s +
                       std::string(9, '\0');
    for (int i = 0; i < 200; ++i)
        junk += static_cast<char>(i * 37 % 256);
    struct Row {
        const char* Name;
        std::string Bytes;
        sim::Encoding Kind;
        bool By_Mark;
    };
    for (const Row& row : {
             Row{"ASCII with CR LF", "[General]\r\nA=1\r\n", sim::Encoding::Plain, false},
             Row{"UTF-8", "A=J\xc3\xb6rg\n", sim::Encoding::Plain, false},
             Row{"ANSI", "A=J\xf6rg\n", sim::Encoding::Plain, false},
             Row{"empty", "", sim::Encoding::Plain, false},
             Row{"a stray escape in text", "[General]\nA=\x1b" + std::string(40, 'x'),
                 sim::Encoding::Plain, false},
             Row{"UTF-8 mark", "\xef\xbb\xbf[General]\n", sim::Encoding::Utf8_Mark, true},
             Row{"UTF-16 LE mark", "\xff\xfe[\0G\0"s, sim::Encoding::Utf16_Le, true},
             Row{"UTF-16 BE mark", "\xfe\xff\0[\0G"s, sim::Encoding::Utf16_Be, true},
             Row{"UTF-16 LE by NULs", "[\0G\0]\0\n\0"s, sim::Encoding::Utf16_Le, false},
             Row{"UTF-16 BE by NULs", "\0[\0G\0]\0\n"s, sim::Encoding::Utf16_Be, false},
             Row{"a program", junk, sim::Encoding::Binary, false},
         }) {
        SCOPED_TRACE(row.Name);
        const sim::EncodingFound found = sim::Find_Encoding(row.Bytes);
        EXPECT_EQ(found.Kind, row.Kind);
        EXPECT_EQ(found.By_Mark, row.By_Mark);
    }
    EXPECT_EQ(sim::Find_Encoding("ab\ncd\x01").Control_Bytes, 1u);
    EXPECT_EQ(sim::Find_Encoding("ab\ncd\x01").First_Control, 5u);
}

TEST(TextEncoding, utf16_becomes_utf8_in_either_byte_order) {
    struct Row {
        const char* Name;
        std::string Little; // the units little-endian; big-endian is each pair swapped
        std::string Utf8;
    };
    for (const Row& row : {
             Row{"ASCII", "A\0=\0"s, "A="},
             Row{"two bytes", "\xf6\0"s, "\xc3\xb6"},
             Row{"three bytes", "\xac\x20"s, "\xe2\x82\xac"},
             Row{"a surrogate pair", "\x3d\xd8\x00\xde"s, "\xf0\x9f\x98\x80"},
             Row{"a lone surrogate",
                 "\x3d\xd8"
                 "A\0"s,
                 "\xef\xbf\xbd"
                 "A"},
             Row{"an odd last byte", "A\0B"s, "A\xef\xbf\xbd"},
         }) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(sim::Utf16_To_Utf8(row.Little, false), row.Utf8);
        std::string big = row.Little;
        for (size_t i = 0; i + 1 < big.size(); i += 2)
            std::swap(big[i], big[i + 1]);
        EXPECT_EQ(sim::Utf16_To_Utf8(big, true), row.Utf8);
    }
}

TEST(TextEncoding, lengths_count_utf8_characters_and_name_the_bytes_where_they_differ) {
    struct Row {
        std::string Text;
        const char* Length;
    };
    for (const Row& row : {
             Row{"", "0 characters"}, Row{"a", "1 character"},
             Row{"J\xc3\xb6rg \xe2\x82\xac", "6 characters, 9 bytes"},
             Row{"J\xf6rg", "4 characters"},      // ANSI: a character to a byte
             Row{"\xc0\xaf", "2 characters"},     // an overlong form is not UTF-8
             Row{"\xed\xa0\x80", "3 characters"}, // nor is a surrogate
         }) {
        SCOPED_TRACE(row.Length);
        EXPECT_EQ(sim::Length_Text(row.Text), row.Length);
    }
}

TEST(TextEncoding, control_bytes_never_reach_a_terminal_and_json_stays_utf8) {
    const std::string text = "a\x1b[31mb\0c\x7f\td \xc3\xb6 \xf6"s;
    EXPECT_EQ(sim::Printable(text), "a\\x1b[31mb\\x00c\\x7f\td \xc3\xb6 \xf6");
    // A text that is not UTF-8 throughout is ANSI (elsewhere than on Windows, Latin-1): each
    // of its bytes is a letter, those beyond ASCII escaped.
    EXPECT_EQ(sim::Json_Quoted(text), "\"a\\u001b[31mb\\u0000c\x7f\\td \\u00c3\\u00b6 \\u00f6\"");
    EXPECT_EQ(sim::Json_Quoted("J\xc3\xb6rg \xf0\x9f\x92\xa3"), "\"J\xc3\xb6rg \xf0\x9f\x92\xa3\"");
    // Event fields keep the bytes, for the readers of events; a printed event converts them.
    EXPECT_EQ(sim::Text_Field("t", "d \xc3\xb6 \xf6").Json, "\"d \xc3\xb6 \\u00f6\"");
    std::ostringstream printed;
    sim::Print_Json(printed,
                    {"note", -1, "J\xf6rg", {sim::Texts_Field("t", {"d \xc3\xb6 \xf6", "ok"})}});
    EXPECT_EQ(printed.str(), "{\"event\":\"note\",\"t\":[\"d \\u00c3\\u00b6 "
                             "\\u00f6\",\"ok\"],\"text\":\"J\\u00f6rg\"}\n");
    EXPECT_EQ(sim::Utf8_Text("J\xf6rg"), "J\xc3\xb6rg");
    EXPECT_EQ(sim::Utf8_Text("J\xc3\xb6rg"), "J\xc3\xb6rg");
    EXPECT_EQ(sim::Hex_Bytes("\x7f"
                             "ELF",
                             3),
              "7f 45 4c");
}

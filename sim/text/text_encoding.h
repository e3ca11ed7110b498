// What the bytes of an operator's file are as text, and how the simulator shows text it
// did not write itself: the INI reader takes ANSI or UTF-8 bytes line by line, so a file
// saved as UTF-16, one with a UTF-8 byte order mark and one that is not text at all must
// be named as such; a text's length is told in characters and, where they differ, in the
// bytes the plugin's limits count; and control bytes never reach the terminal raw.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

enum class Encoding {
    Plain,     // ANSI or UTF-8 without a byte order mark: what the reader takes
    Utf8_Mark, // UTF-8 behind a byte order mark
    Utf16_Le,
    Utf16_Be,
    Binary, // not text at all
};

struct EncodingFound {
    Encoding Kind = Encoding::Plain;
    bool By_Mark = false;     // told by a byte order mark (UTF-16 may be told by its NULs)
    size_t Control_Bytes = 0; // NUL and the other control bytes that text does not hold
    size_t First_Control = 0; // the offset of the first of them
};

// One pass over the bytes: a byte order mark, else NULs in every other byte (UTF-16
// without a mark), else more than one byte in twenty a control byte (not text).
EncodingFound Find_Encoding(const std::string& bytes);
// "UTF-16 LE", "UTF-8 with a byte order mark", ...
const char* Encoding_Name(Encoding kind);

// UTF-16 bytes (after their mark) as UTF-8; a lone surrogate or an odd last byte becomes
// U+FFFD.
std::string Utf16_To_Utf8(const std::string& bytes, bool big_endian);

bool Is_Utf8(const std::string& text);
// The length of the UTF-8 sequence that starts at `i`, or 0 where none does (overlong
// forms, surrogates and code points beyond U+10FFFF are none).
size_t Utf8_Sequence(const std::string& text, size_t i);
// Every UTF-8 sequence counts once where the whole text is UTF-8; elsewhere it is ANSI,
// a character to a byte.
size_t Character_Count(const std::string& text);
// "70 characters", or "70 characters, 74 bytes" where the two differ.
std::string Length_Text(const std::string& text);

// The text with control bytes (but for tab) and DEL written as \xNN.
std::string Printable(const std::string& text);
// The first `count` bytes in hexadecimal: "7f 45 4c 46".
std::string Hex_Bytes(const std::string& bytes, size_t count);

} // namespace sim

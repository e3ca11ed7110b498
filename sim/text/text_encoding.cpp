/*
 * Tells what a file's bytes are as text, checks UTF-8 sequence by sequence, converts UTF-16 to
 * UTF-8, and writes texts for display. Find_Encoding looks for a byte order mark first, then for
 * the NUL pattern of UTF-16 without a mark, then at the share of control bytes. Utf8_Sequence is
 * the one check of UTF-8: Is_Utf8 walks it over a whole text, and Character_Count and Length_Text
 * count characters only when that walk succeeds, else one per byte. Printable and Hex_Bytes write
 * bytes so that no raw control byte reaches a terminal.
 */
#include "sim/text/text_encoding.h"

#include <cstdio>

namespace sim {

namespace {

// Control bytes a text file may hold: tab, line ends, form feed, and the end-of-file mark
// old editors leave.
bool Is_Text_Control(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1a;
}

bool Is_Control(unsigned char c) {
    // Bytes from 0x80 up never count, so ANSI and UTF-8 letters stay text.
    return (c < 0x20 && !Is_Text_Control(c)) || c == 0x7f;
}

bool Starts_With(const std::string& bytes, const char* mark) {
    // A text shorter than the mark compares unequal, so it does not match.
    return bytes.compare(0, std::char_traits<char>::length(mark), mark) == 0;
}

// Writes one code point as 1 to 4 bytes; e.g. U+00E9 is below 0x800, giving 0xc0|3 = 0xc3 and
// 0x80|0x29 = 0xa9.
void Append_Utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

} // namespace

// The caller must pass i below the size, since the lead byte is read unchecked.
size_t Utf8_Sequence(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned long code;
    // Leads 0xc0 and 0xc1 start only overlong forms and 0xf5 up only code points past U+10FFFF;
    // these and stray continuation bytes (0x80 to 0xbf) are rejected here.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as none.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3f);
    }
    // The smallest code point each length may carry; e.g. e0 80 80 decodes to 0, below 0x800, so
    // it is rejected as overlong.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

EncodingFound Find_Encoding(const std::string& bytes) {
    EncodingFound found;
    // The UTF-16 marks return before any counting, so their results hold no control-byte count.
    if (Starts_With(bytes, "\xff\xfe") || Starts_With(bytes, "\xfe\xff")) {
        found.Kind = bytes[0] == '\xff' ? Encoding::Utf16_Le : Encoding::Utf16_Be;
        found.By_Mark = true;
        return found;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        if (Is_Control(static_cast<unsigned char>(bytes[i])) && found.Control_Bytes++ == 0)
            found.First_Control = i;
    // The UTF-8 mark is checked after the count, so a marked file still reports its control bytes.
    if (Starts_With(bytes, "\xef\xbb\xbf")) {
        found.Kind = Encoding::Utf8_Mark;
        found.By_Mark = true;
        return found;
    }
    // Text of the Latin letters in UTF-16 has a NUL in every other byte: the second of
    // each pair in little-endian order, the first in big-endian.
    const size_t pairs = bytes.size() / 2;
    size_t nul_second = 0, nul_first = 0;
    // Pairs start at offset 0; an odd last byte is left out.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] != 0 && bytes[i + 1] == 0)
            ++nul_second;
        else if (bytes[i] == 0 && bytes[i + 1] != 0)
            ++nul_first;
    }
    // More than half the pairs must show one pattern and fewer than one in sixteen the other: 100
    // pairs with 60 NUL-second and 5 NUL-first give 120 > 100 and 80 < 100, so UTF-16 LE. Since
    // NULs are control bytes, this test must come before the Binary one, which needs more than one
    // byte in twenty: 51 of 1000.
    if (nul_second * 2 > pairs && nul_first * 16 < pairs)
        found.Kind = Encoding::Utf16_Le;
    else if (nul_first * 2 > pairs && nul_second * 16 < pairs)
        found.Kind = Encoding::Utf16_Be;
    else if (found.Control_Bytes * 20 > bytes.size())
        found.Kind = Encoding::Binary;
    return found;
}

const char* Encoding_Name(Encoding kind) {
    switch (kind) {
    case Encoding::Utf8_Mark:
        return "UTF-8 with a byte order mark";
    case Encoding::Utf16_Le:
        return "UTF-16 LE";
    case Encoding::Utf16_Be:
        return "UTF-16 BE";
    case Encoding::Binary:
        return "not text";
    case Encoding::Plain:
        break;
    }
    // Plain falls through to this name.
    return "ANSI or UTF-8";
}

std::string Utf16_To_Utf8(const std::string& bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](size_t i) {
        // Reads each unit's high and low byte from the positions the byte order gives.
        const unsigned hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
        const unsigned lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
        return static_cast<unsigned long>(hi << 8 | lo);
    };
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const unsigned long u = unit(i);
        // A high surrogate joins the next unit only if that is a low one; e.g. d83d de00 gives
        // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
        if (u >= 0xd800 && u <= 0xdbff && i + 3 < bytes.size()) {
            const unsigned long low = unit(i + 2);
            if (low >= 0xdc00 && low <= 0xdfff) {
                Append_Utf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
                continue;
            }
        }
        // Any surrogate left unpaired becomes U+FFFD.
        Append_Utf8(out, u >= 0xd800 && u <= 0xdfff ? 0xfffd : u);
    }
    // The loop stops before a single last byte of odd-length input.
    if (i < bytes.size())
        Append_Utf8(out, 0xfffd);
    return out;
}

bool Is_Utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8_Sequence(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

size_t Character_Count(const std::string& text) {
    if (!Is_Utf8(text))
        return text.size();
    size_t count = 0;
    // Once the text has passed as UTF-8, counting the bytes that are not 10xxxxxx continuation
    // bytes gives one per sequence.
    for (unsigned char c : text)
        if ((c & 0xc0) != 0x80)
            ++count;
    return count;
}

std::string Length_Text(const std::string& text) {
    const size_t characters = Character_Count(text);
    std::string length =
        std::to_string(characters) + (characters == 1 ? " character" : " characters");
    // Bytes are added only when they differ from characters: "é" gives "1 character, 2 bytes".
    if (characters != text.size())
        length += ", " + std::to_string(text.size()) + (text.size() == 1 ? " byte" : " bytes");
    return length;
}

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Tab stays raw, while newline and carriage return are escaped, so the result stays on one
        // line; bytes from 0x80 up pass unchanged.
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Hex_Bytes(const std::string& bytes, size_t count) {
    std::string out;
    // Stops at the text's end or at count, whichever comes first; a count of 0 gives an empty
    // string.
    for (size_t i = 0; i < bytes.size() && i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        out += (i ? " " : "") + std::string(hex);
    }
    return out;
}

} // namespace sim

// Elsewhere the system's form is UTF-8; bytes that are not are taken as Latin-1, whose
// letters are the first 256 code points.
#include "sim/text/system_text.h"

namespace sim {

std::string Utf8_From_Ansi(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

} // namespace sim

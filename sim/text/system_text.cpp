/*
 * Returns UTF-8 text unchanged; converts any other text from ANSI.
 */
#include "sim/text/system_text.h"

#include "sim/text/text_encoding.h"

namespace sim {

std::string Utf8_Text(const std::string& text) {
    return Is_Utf8(text) ? text : Utf8_From_Ansi(text);
}

} // namespace sim

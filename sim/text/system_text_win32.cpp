// Windows: the ANSI code page of this machine, through UTF-16.
#include "sim/text/system_text.h"

#include <windows.h>

namespace sim {

std::wstring Wide_Text(const std::string& text, unsigned code_page) {
    // Empty input returns at once, since the conversion call treats a length of zero as an error.
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // The first call, given no buffer, answers the number of UTF-16 units needed and the second
    // fills a string of that size; if conversion fails that number is 0 and the result is empty.
    std::wstring wide(MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

std::string Narrow_Text(const std::wstring& wide, unsigned code_page) {
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    // Same two calls as Wide_Text, sizing and then filling; letters the target code page lacks
    // become its default character.
    std::string text(
        WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), length, text.data(),
                        static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

// Both directions go through UTF-16, the one form both calls share.
std::string Recoded(const std::string& text, unsigned from_code_page, unsigned to_code_page) {
    return Narrow_Text(Wide_Text(text, from_code_page), to_code_page);
}

std::string Utf8_From_Ansi(const std::string& bytes) {
    return Recoded(bytes, CP_ACP, CP_UTF8);
}

} // namespace sim

// Windows: the ANSI code page of this machine, through UTF-16.
#include "sim/text/system_text.h"

#include <windows.h>

namespace sim {

std::string Recoded(const std::string& text, unsigned from_code_page, unsigned to_code_page) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    std::wstring wide(MultiByteToWideChar(from_code_page, 0, text.data(), length, nullptr, 0),
                      L'\0');
    MultiByteToWideChar(from_code_page, 0, text.data(), length, wide.data(),
                        static_cast<int>(wide.size()));
    const int wide_length = static_cast<int>(wide.size());
    std::string out(WideCharToMultiByte(to_code_page, 0, wide.data(), wide_length, nullptr, 0,
                                        nullptr, nullptr),
                    '\0');
    WideCharToMultiByte(to_code_page, 0, wide.data(), wide_length, out.data(),
                        static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

std::string Utf8_From_Ansi(const std::string& bytes) {
    return Recoded(bytes, CP_ACP, CP_UTF8);
}

} // namespace sim

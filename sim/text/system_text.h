// Text the program writes into UTF-8 documents (the JSON of `check`, `play` and `diff`, the
// rules page): paths and texts come to it in the system's form, and settings texts are the
// plugin's bytes as the file holds them. A text that is UTF-8 throughout is taken as UTF-8
// (a settings file saved so, or a path elsewhere than on Windows); any other is taken as
// text of the system's ANSI code page, the one Windows gives command lines and file names
// in and the one an editor there saves "ANSI" files in. Elsewhere the system's form is
// UTF-8 already, and a text that is not UTF-8 has its bytes taken as Latin-1 letters.
// The whole text decides, not each byte: a path in a code page of two-byte letters must
// not be cut into pieces that each look like something else.
#pragma once

#include <string>

namespace sim {

// Bytes of the system's ANSI code page as UTF-8 (elsewhere than on Windows, as Latin-1).
std::string Utf8_From_Ansi(const std::string& bytes);

// The text as UTF-8: unchanged when it is UTF-8 already, else converted from the ANSI
// code page.
std::string Utf8_Text(const std::string& text);

#ifdef _WIN32
// Text of a Windows code page (CP_ACP, CP_UTF8, a console's) as UTF-16, and back.
std::wstring Wide_Text(const std::string& text, unsigned code_page);
std::string Narrow_Text(const std::wstring& wide, unsigned code_page);
// Text of one Windows code page in another, through UTF-16.
std::string Recoded(const std::string& text, unsigned from_code_page, unsigned to_code_page);
#endif

} // namespace sim

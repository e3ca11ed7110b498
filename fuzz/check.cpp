// A settings file, any bytes, through the settings checker (as written, and as meant) and
// both of its reports, the readable lines and JSON.
//
// What must hold: read as written, every value is what the plugin reads (the override
// section's, else "General"'s, else the default; texts cut at 499 characters and at a
// NUL); findings come in line order, naming lines of the file; the counts agree with the
// findings; the JSON report is one valid JSON document in UTF-8, whatever bytes the file
// holds; the readable report is never empty.
#include "fuzz/fuzz_support.h"
#include "sim/check/check_report.h"
#include "sim/check/settings_check.h"
#include "standin/ini.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace {

// A strict reader of one JSON document: true when `text` is exactly that, in UTF-8.
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    // Skips leading blanks, reads exactly one value, skips trailing blanks, then demands the end
    // of the text, so "{} x" or two values in a row are refused.
    bool Document() {
        Blanks();
        if (!Value())
            return false;
        Blanks();
        return at_ == s_.size();
    }

  private:
    bool Value() {
        // Nesting deeper than 64 levels is refused, which bounds the recursion of Value, Object
        // and Array on hostile reports.
        if (++depth_ > 64)
            return false;
        bool ok = false;
        if (at_ < s_.size()) {
            const char c = s_[at_];
            // Dispatch is on the first character only; anything unlisted falls to Number, which
            // refuses a non-digit, and an exhausted text leaves ok false.
            ok = c == '{'   ? Object()
                 : c == '[' ? Array()
                 : c == '"' ? String()
                 : c == 't' ? Word("true")
                 : c == 'f' ? Word("false")
                 : c == 'n' ? Word("null")
                            : Number();
        }
        --depth_;
        return ok;
    }
    bool Object() {
        // Object and Array are entered only from Value on their opening bracket, so it is consumed
        // unchecked. A trailing comma such as {"a":1,} is refused because the loop then needs a
        // string where '}' stands.
        ++at_;
        Blanks();
        if (Take('}'))
            return true;
        do {
            Blanks();
            if (!String())
                return false;
            Blanks();
            if (!Take(':'))
                return false;
            Blanks();
            if (!Value())
                return false;
            Blanks();
        } while (Take(','));
        return Take('}');
    }
    bool Array() {
        ++at_;
        Blanks();
        if (Take(']'))
            return true;
        do {
            Blanks();
            if (!Value())
                return false;
            Blanks();
        } while (Take(','));
        return Take(']');
    }
    bool String() {
        // Raw control bytes below 0x20 are refused; a backslash must be followed by one of the
        // eight simple escapes or by u and four hex digits; a text that ends before the closing
        // quote falls through to false.
        if (!Take('"'))
            return false;
        while (at_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++at_;
                if (at_ >= s_.size())
                    return false;
                const char e = s_[at_++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++at_)
                        if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_])))
                            return false;
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
                continue;
            }
            // Any other byte starts a UTF-8 sequence, which Utf8_Character checks and steps over
            // whole.
            if (!Utf8_Character())
                return false;
        }
        return false;
    }
    // One character of UTF-8, shortest form, no surrogates.
    bool Utf8_Character() {
        // Example: C3 A9 gives more 1 and code 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is at
        // least 0x80 and is accepted, advancing two bytes. The overlong C0 80 gives code 0, below
        // 0x80, and is refused.
        const unsigned char c = static_cast<unsigned char>(s_[at_]);
        size_t more = 0;
        uint32_t code = 0, least = 0;
        if (c < 0x80)
            more = 0, code = c;
        else if ((c & 0xe0) == 0xc0)
            more = 1, code = c & 0x1f, least = 0x80;
        else if ((c & 0xf0) == 0xe0)
            more = 2, code = c & 0x0f, least = 0x800;
        else if ((c & 0xf8) == 0xf0)
            more = 3, code = c & 0x07, least = 0x10000;
        else
            return false;
        // The last continuation byte sits at at_ + more and must lie inside the text.
        if (at_ + more >= s_.size())
            return false;
        for (size_t i = 1; i <= more; ++i) {
            const unsigned char b = static_cast<unsigned char>(s_[at_ + i]);
            if ((b & 0xc0) != 0x80)
                return false;
            code = code << 6 | (b & 0x3f);
        }
        // Shortest form, Unicode range and no surrogate halves: F4 90 80 80 decodes to 0x110000
        // and ED A0 80 to 0xD800, and both are refused.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        at_ += more + 1;
        return true;
    }
    bool Number() {
        const size_t start = at_;
        // A lone 0 is taken without digits after it, so in "01" the 1 is left over and the
        // caller's next Take or the end check fails.
        Take('-');
        if (Take('0')) {
        } else if (!Digits()) {
            return false;
        }
        if (Take('.') && !Digits())
            return false;
        // The comma expression first takes an optional sign, then requires digits, so "1e" and
        // "1e+" are refused while "1E-5" passes.
        if ((Take('e') || Take('E')) && ((Take('+') || Take('-')), !Digits()))
            return false;
        return at_ > start;
    }
    bool Digits() {
        const size_t start = at_;
        while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
            ++at_;
        return at_ > start;
    }
    bool Word(const char* word) {
        const std::string w = word;
        // A word cut off by the end of the text compares unequal, so a bare "tru" at the end is
        // refused.
        if (s_.compare(at_, w.size(), w) != 0)
            return false;
        at_ += w.size();
        return true;
    }
    bool Take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Blanks() {
        // Only JSON's four whitespace characters count as blanks.
        while (at_ < s_.size() && std::string(" \t\r\n").find(s_[at_]) != std::string::npos)
            ++at_;
    }

    // Holds a reference, so the text must outlive the reader.
    const std::string& s_;
    size_t at_ = 0;
    int depth_ = 0;
};

void Check_Values(const std::string& bytes, const std::string& section,
                  const sim::SettingsReport& report) {
    std::istringstream in(bytes);
    const standin::IniDocument ini = standin::Parse_Ini(in);
    for (const sim::EffectiveSetting& v : report.Values) {
        const standin::IniEntry* entry = standin::Find_Ini_Entry(ini, section.c_str(), v.Key->Name);
        if (!entry)
            entry = standin::Find_Ini_Entry(ini, "General", v.Key->Name);
        const std::string key = v.Key->Name;
        if (v.Key->Kind == sim::KeyKind::Integer) {
            const int32_t expected = entry ? standin::Ini_Integer(entry->Value) : 1;
            fuzz::Check(v.Number == expected, "the checker reads " + key + " as " +
                                                  std::to_string(v.Number) + ", the plugin " +
                                                  std::to_string(expected));
        } else {
            std::string expected = entry ? entry->Value : "null";
            // find gives npos when there is no NUL, and substr(0, npos) keeps the whole value. For
            // example, "abc\0def" becomes "abc", and a 600-character value keeps its first 499.
            expected = expected.substr(0, expected.find('\0')).substr(0, 499);
            fuzz::Check(v.Text == expected, "the checker reads " + key + " as \"" + v.Text +
                                                "\", the plugin \"" + expected + "\"");
        }
    }
}

void Check_Report(const std::string& bytes, const std::string& section, bool section_given,
                  sim::SettingsReading reading) {
    const sim::SettingsReport report = sim::Check_Settings_Bytes(bytes, section, reading);
    // The report must list all ten keys whatever the input holds.
    fuzz::Check(report.Values.size() == 10, "the report has not the ten keys");
    // Only the As_Written reading must match the plugin's values.
    if (reading == sim::SettingsReading::As_Written)
        Check_Values(bytes, section, report);

    // Lines are counted as newlines plus one, so "" has 1, "a\nb" has 2 and "a\n" has 2.
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    size_t last_line = 0, counted = 0;
    for (const sim::Finding& f : report.Findings) {
        // Equal lines may repeat, since last_line only has to stay at or below the next finding's
        // line, starting from 0.
        fuzz::Check(f.Line >= last_line, "findings out of line order: " + f.Text);
        fuzz::Check(f.Line <= lines, "a finding at line " + std::to_string(f.Line) + " of " +
                                         std::to_string(lines) + ": " + f.Text);
        fuzz::Check(!f.Text.empty(), "a finding without a text");
        last_line = f.Line;
    }
    // The three severity counts must add up to the number of findings, so each finding is counted
    // under exactly one of them.
    for (sim::Severity level : {sim::Severity::Note, sim::Severity::Warning, sim::Severity::Error})
        counted += report.Count(level);
    fuzz::Check(counted == report.Findings.size(), "the counts do not add up to the findings");

    std::ostringstream json, text;
    sim::Print_Check_Json(json, "fuzz.ini", section_given, report);
    // The reader and the string from json.str() are temporaries that live until the end of this
    // full expression, which covers the reader's reference.
    fuzz::Check(JsonReader(json.str()).Document(), "the JSON report is not JSON:\n" + json.str());
    sim::Print_Check_Text(text, "fuzz.ini", section_given, report);
    fuzz::Check(!text.str().empty(), "the readable report is empty");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    // The section as an operator names it, or none ("General" alone counts then).
    const bool section_given = size % 2 == 0;
    // The parity of the input's size chooses between a named section and none, so both cases are
    // fuzzed; every input is checked under both readings.
    const std::string section = section_given ? "C&C_Field.mix" : "";
    for (sim::SettingsReading reading :
         {sim::SettingsReading::As_Written, sim::SettingsReading::As_Meant})
        Check_Report(bytes, section, section_given, reading);
    return 0;
}

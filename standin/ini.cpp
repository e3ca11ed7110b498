/*
 * Serves the server's INI routines from files parsed into IniDocument objects. Parse_Ini reads
 * lines into sections, entries and ignored lines, and Index then builds the case-folded maps that
 * Find_Ini_Entry and Find_Ini_Section use. INI_Load allocates each object and adds it to a shared
 * live set. Release and both reads check that set first, so null or unknown handles are counted
 * instead of used. Reads record their section and key, and Reset_Ini frees whatever is still live
 * and clears the counts.
 */
#include "standin/ini.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

namespace standin {
namespace {

struct IniState {
    std::set<const void*> live;
    IniCounts counts;
};

// A function-local static, so the state is built on first use and shared by every routine here.
IniState& State() {
    static IniState state;
    return state;
}

bool Is_Blank(char c) {
    return c == ' ' || c == '\t';
}

char Lower_Ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strips only spaces and tabs from [begin, end): "  a b \t" gives "a b".
std::string Trimmed(const std::string& s, size_t begin, size_t end) {
    while (begin < end && Is_Blank(s[begin]))
        ++begin;
    while (end > begin && Is_Blank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// A live object, or null (counted) for anything else.
const IniDocument* Live_Object(void* ini) {
    // The handle is looked up by address before any cast, so an object already released no longer
    // counts as live.
    IniState& s = State();
    if (!ini || !s.live.count(ini)) {
        ++s.counts.Bad_Handle_Calls;
        return nullptr;
    }
    return static_cast<const IniDocument*>(ini);
}

void Note_Read(const char* section, const char* key) {
    State().counts.Reads.emplace_back(section ? section : "", key ? key : "");
}

void Parse_Line(IniDocument& ini, std::string line, size_t number) {
    // Dropping a trailing CR lets files with CRLF endings parse like LF ones.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::string text = Trimmed(line, 0, line.size());
    // A comment is recognised only at the start of a line, so "a=1 ;x" keeps ";x" in its value.
    if (text.empty() || text[0] == ';' || text[0] == '#')
        return;
    if (text[0] == '[') {
        const size_t close = text.find(']');
        // Text after the ']' is passed over: "[Main] x" names the section "Main".
        if (close != std::string::npos)
            ini.Sections.push_back({Trimmed(text, 1, close), number, {}});
        else
            ini.Ignored.push_back({number, "a section name without ']'"});
        return;
    }
    // Only the first '=' splits the line: "a=b=c" has key "a" and value "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        ini.Ignored.push_back({number, "no '=' in the line"});
        return;
    }
    std::string key = Trimmed(text, 0, equals);
    if (key.empty())
        ini.Ignored.push_back({number, "an empty key"});
    else if (ini.Sections.empty())
        ini.Ignored.push_back({number, "a key before the first section"});
    else
        ini.Sections.back().Entries.push_back(
            {std::move(key), Trimmed(text, equals + 1, text.size()), number});
}

// A name as the lookups compare it: up to its first NUL (the names asked for are C
// strings), ASCII letters in lower case.
void Append_Folded(std::string& out, const char* name) {
    // Only ASCII letters are lowered; every other byte is kept as it is.
    for (; *name; ++name)
        out += Lower_Ascii(*name);
}

std::string Folded(const char* name) {
    std::string folded;
    Append_Folded(folded, name);
    return folded;
}

std::string Answer_Key(const char* section, const char* key) {
    std::string folded;
    folded.reserve(std::strlen(section) + 1 + std::strlen(key));
    Append_Folded(folded, section);
    // The NUL keeps section and key apart, so section "ab" with key "c" and section "a" with key
    // "bc" get different keys; "Main" and "Port" give "main\0port".
    folded += '\0';
    Append_Folded(folded, key);
    return folded;
}

// The first of each name counts: a section's keys come in file order, and a section
// given again goes on where the first one ended.
void Index(IniDocument& ini) {
    size_t entries = 0;
    for (const IniSection& section : ini.Sections)
        entries += section.Entries.size();
    ini.Answers.reserve(entries);
    for (size_t s = 0; s < ini.Sections.size(); ++s) {
        IniSection& section = ini.Sections[s];
        ini.First_Sections.emplace(Folded(section.Name.c_str()), s);
        for (size_t e = 0; e < section.Entries.size(); ++e) {
            IniEntry& entry = section.Entries[e];
            const auto answer = ini.Answers.emplace(
                Answer_Key(section.Name.c_str(), entry.Key.c_str()), IniPlace{s, e});
            if (!answer.second) {
                const IniPlace first = answer.first->second;
                entry.Answered_At = ini.Sections[first.Section].Entries[first.Entry].Line;
            }
        }
    }
}

} // namespace

IniDocument Parse_Ini(std::istream& in) {
    IniDocument ini;
    std::string line;
    // Blank and comment lines are counted too, so each Line matches the file.
    for (size_t number = 1; std::getline(in, line); ++number)
        Parse_Line(ini, line, number);
    Index(ini);
    return ini;
}

bool Ini_Names_Match(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // A shorter name reaches its NUL while the other has a letter, so the names differ.
        const char x = Lower_Ascii(*a), y = Lower_Ascii(*b);
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

const IniEntry* Find_Ini_Entry(const IniDocument& ini, const char* section, const char* key) {
    if (!section || !key)
        return nullptr;
    const auto found = ini.Answers.find(Answer_Key(section, key));
    if (found == ini.Answers.end())
        return nullptr;
    return &ini.Sections[found->second.Section].Entries[found->second.Entry];
}

const IniSection* Find_Ini_Section(const IniDocument& ini, const char* section) {
    if (!section)
        return nullptr;
    const auto found = ini.First_Sections.find(Folded(section));
    return found == ini.First_Sections.end() ? nullptr : &ini.Sections[found->second];
}

int32_t Ini_Integer(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && Is_Blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping the magnitude at INT32_MAX + 1 keeps a long run of digits from overflowing;
        // "-99999999999" gives INT32_MIN, "+99999999999" gives INT32_MAX.
        if (magnitude > static_cast<long long>(INT32_MAX) + 1)
            magnitude = static_cast<long long>(INT32_MAX) + 1;
    }
    const long long value = negative ? -magnitude : magnitude;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

void* INI_Load(const char* file_name) {
    IniState& s = State();
    s.counts.Loaded_Names.push_back(file_name ? file_name : "");
    IniDocument* ini = new IniDocument;
    if (file_name) {
        // The path is relative to the working directory. A file that cannot be opened yields no
        // lines, so the object is empty.
        std::ifstream in(std::string("./data/") + file_name, std::ios::binary);
        *ini = Parse_Ini(in);
    }
    s.live.insert(ini);
    ++s.counts.Live;
    return ini;
}

void INI_Release(void* ini) {
    IniState& s = State();
    // A bad handle is counted by Live_Object and nothing is freed.
    if (!Live_Object(ini))
        return;
    s.live.erase(ini);
    --s.counts.Live;
    ++s.counts.Releases;
    delete static_cast<IniDocument*>(ini);
}

int32_t THISCALL INI_Get_Int(void* ini, const char* section, const char* key,
                             int32_t default_value) {
    const IniDocument* file = Live_Object(ini);
    // A bad handle gives the default and is not recorded as a read; a read of a missing key on a
    // live object is recorded.
    if (!file)
        return default_value;
    Note_Read(section, key);
    const IniEntry* entry = Find_Ini_Entry(*file, section, key);
    return entry ? Ini_Integer(entry->Value) : default_value;
}

void THISCALL INI_Get_String(void* ini, const char* section, const char* key,
                             const char* default_value, char* buffer, uint32_t size) {
    const IniDocument* file = Live_Object(ini);
    // Even with a bad handle the default is still written out.
    if (file)
        Note_Read(section, key);
    const IniEntry* entry = file ? Find_Ini_Entry(*file, section, key) : nullptr;
    const char* text = entry ? entry->Value.c_str() : (default_value ? default_value : "");
    if (!buffer || size == 0)
        return;
    // Measured up to the terminator, as a server would copy a C string.
    size_t length = std::strlen(text);
    // With size 4, "hello" is written as "hel" and a terminator.
    if (length > size - 1)
        length = size - 1;
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
}

// A copy, so later calls do not change what the test holds.
IniCounts Ini_Counts() {
    return State().counts;
}

size_t Live_Ini_Objects() {
    return State().counts.Live;
}

void Reset_Ini() {
    IniState& s = State();
    // Any handle the plugin still holds is no longer live afterwards, so its later use counts as a
    // bad handle.
    for (const void* ini : s.live)
        delete static_cast<const IniDocument*>(ini);
    s.live.clear();
    s.counts = IniCounts{};
}

} // namespace standin

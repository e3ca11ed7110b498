#include "sim/check/settings_check.h"

#include "sim/text/system_path.h"
#include "sim/text/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace sim {

// The keys the checker knows, each with its kind and the default text it takes when no section
// sets it. Their order here is the order of the report's Values and of each override section's
// Values, and every lookup by name walks this table.
const SettingKey Setting_Keys[10] = {
    {"TimedC4Limit", KeyKind::Integer, "1"},
    {"RemoteC4Limit", KeyKind::Integer, "1"},
    {"TimedC4Stacked", KeyKind::Integer, "1"},
    {"RemoteC4Stacked", KeyKind::Integer, "1"},
    {"PPAGE_Message", KeyKind::Text, "null"},
    {"RemoteC4Stacked_Message", KeyKind::Text, "null"},
    {"TimedC4Stacked_Message", KeyKind::Text, "null"},
    {"RemoteC4Limit_Message", KeyKind::Text, "null"},
    {"TimedC4Limit_Message", KeyKind::Text, "null"},
    {"ActivationWaitTime", KeyKind::Integer, "1"},
};

namespace {

// The section read on every map; it is compared with section names through Ini_Names_Match, never
// by exact text.
constexpr char General[] = "General";

// Only 'A' to 'Z' are changed, so Distance ignores case for plain ASCII letters alone; every other
// byte must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edit distance between two names, letter case aside, or `limit` when it is that or more.
// Only the cells within `limit` of the diagonal can hold less, so only they are worked
// out, and the work stops at a row where none does.
size_t Distance(std::string_view a, std::string_view b, size_t limit) {
    const size_t n = b.size();
    std::vector<size_t> row(n + 1);
    // Row 0 is the distance from an empty prefix of a, capped: with limit 2 and b "abc" it reads 0
    // 1 2 2.
    for (size_t j = 0; j <= n; ++j)
        row[j] = std::min(j, limit);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Row i's band runs from column i-limit to column i+limit; a cell outside it is at least
        // limit apart, since each step off the diagonal costs one.
        const size_t from = i > limit ? i - limit : 1;
        const size_t to = std::min(n, i + limit);
        // The band has moved past the last column, so a is longer than b by more than limit.
        if (from > to)
            return limit;
        // The old value left of the band is the diagonal of the band's first cell, so it is saved
        // before that column is overwritten.
        size_t diagonal = row[from - 1];
        // Column 0 of row i costs i deletions; once the band no longer reaches column 0, the cell
        // left of it stands for "limit or more".
        row[from - 1] = from == 1 ? std::min(i, limit) : limit;
        size_t least = row[from - 1];
        for (size_t j = from; j <= to; ++j) {
            // The previous row's value at j becomes the next cell's diagonal.
            const size_t above = row[j];
            const size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            // Capping at limit also leaves limit in every cell that a later band reads past its
            // own edge. Worked: "ab" against "ac" with limit 2 ends with row[2] = 1, one change.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + change, limit});
            diagonal = above;
            least = std::min(least, row[j]);
        }
        // A row's least value never drops in later rows, so once the whole band is at limit, no
        // later row can get below it.
        if (least >= limit)
            return limit;
    }
    // row[n] is the capped distance of all of a against all of b.
    return row[n];
}

// The nearest of some names to a name written wrong, when it comes close enough to be
// what was meant. Names whose lengths alone differ too much are passed over: a file may
// hold any number of them, and of any length.
class Nearest {
  public:
    // `share`: a name is close enough at an edit distance of at most one in this many of
    // its letters (at least 2).
    Nearest(const std::string& wanted, size_t share)
        : wanted_(wanted), best_(std::max<size_t>(2, wanted.size() / share) + 1) {}

    // Edit distance is at least the difference in length, so a name that far apart cannot beat
    // best_ and Distance is not run. Each accepted name lowers best_ to its own distance, so later
    // names must be strictly closer; on a tie, the first one considered stays.
    void Consider(std::string_view name) {
        const size_t apart = name.size() > wanted_.size() ? name.size() - wanted_.size()
                                                          : wanted_.size() - name.size();
        if (apart >= best_)
            return;
        // Capping at best_ lets Distance stop as soon as this name can no longer win.
        const size_t d = Distance(name, wanted_, best_);
        if (d < best_) {
            best_ = d;
            found_ = std::string(name);
        }
    }
    // Empty while no name has come within reach.
    const std::string& Found() const { return found_; }

  private:
    const std::string wanted_;
    // The first distance not accepted. For "TimedC4Limt" (11 letters) with share 3, 11/3 = 3, so
    // best_ starts at 4 and any distance up to 3 is taken.
    size_t best_;
    // The best name so far, as given, not as the wanted name is spelt.
    std::string found_;
};

// Keys may differ by one edit in three letters, with 2 allowed at least: "TimedC4Limt" finds
// TimedC4Limit, one edit away. The name found is looked up again to return its table entry.
const SettingKey* Nearest_Key(const std::string& name) {
    Nearest nearest(name, 3);
    for (const SettingKey& key : Setting_Keys)
        nearest.Consider(key.Name);
    // Every key in the table has a name, so an empty Found means no key came close enough.
    return nearest.Found().empty() ? nullptr : Find_Setting_Key(nearest.Found());
}

bool Is_Blank(char c) {
    // Only space and tab count; other control bytes do not end a value before a comment.
    return c == ' ' || c == '\t';
}

// Where a value seems to end in a comment: a ';' or '#' at its start or after a blank.
size_t Comment_Start(const std::string& value) {
    // "2 ;two" gives 2 because its ';' follows a blank, and "#x" gives 0. "a;b" gives npos because
    // its ';' follows a letter.
    for (size_t i = 0; i < value.size(); ++i)
        if ((value[i] == ';' || value[i] == '#') && (i == 0 || Is_Blank(value[i - 1])))
            return i;
    return std::string::npos;
}

std::string Before_Comment(const std::string& value, size_t comment) {
    // Blanks before the comment are trimmed as well: "abc  ;x" with comment 5 gives "abc".
    size_t end = comment;
    while (end > 0 && Is_Blank(value[end - 1]))
        --end;
    return value.substr(0, end);
}

bool In_Quotes(const std::string& value) {
    // Single and double quotes both count when the last character repeats the first; a lone quote
    // mark is too short to count.
    return value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
}

// What the server's text reader hands over: measured to the first NUL, cut to fit the
// plugin's buffer.
std::string As_Read(const std::string& value) {
    // strlen on c_str stops at the first embedded NUL, so everything after it is dropped before
    // the cut to Text_Value_Limit bytes.
    std::string text = value.substr(0, std::strlen(value.c_str()));
    if (text.size() > Text_Value_Limit)
        text.resize(Text_Value_Limit);
    return text;
}

// A plain decimal number: an optional sign and digits, nothing else.
bool Is_Number(const std::string& value) {
    // i skips one leading sign. An empty value or a bare sign leaves i at the end and is refused,
    // so at least one digit is needed: "+12" passes, "1 2" does not.
    size_t i = value.empty() || (value[0] != '+' && value[0] != '-') ? 0 : 1;
    if (i == value.size())
        return false;
    for (; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9')
            return false;
    return true;
}

// A value that starts as a number and goes on after it ("2 // two", "12abc").
bool Number_Goes_On(const std::string& value) {
    // digits marks where the digits begin, so a value with no digit after its sign gives false,
    // and so does "12", with nothing after it; "12abc" gives true.
    size_t i = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
    const size_t digits = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        ++i;
    return i > digits && i < value.size();
}

bool Beyond_32_Bits(const std::string& value) {
    // Expects a value that Is_Number accepted, so value[0] exists.
    size_t i = value[0] == '+' || value[0] == '-' ? 1 : 0;
    // Leading zeros are dropped, but the last digit is kept, so "+000" becomes "0".
    while (i + 1 < value.size() && value[i] == '0')
        ++i;
    const std::string digits = value.substr(i);
    const char* limit = value[0] == '-' ? "2147483648" : "2147483647";
    // Digit strings of equal length compare as their numbers do: "2147483648" is beyond, while
    // "-2147483648" is not, because the negative limit is one more.
    return digits.size() > std::strlen(limit) ||
           (digits.size() == std::strlen(limit) && digits > limit);
}

std::string Double_Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// One pass over a parsed document for one override section name, where an empty name means none.
// Check_Sections fills first_of_ and parts_, which Keys_Listed and Find_Overrides read, so it runs
// before both.
class Checker {
  public:
    Checker(const standin::IniDocument& ini, const std::string& section) : ini_(ini) {
        report_.Section = section;
    }

    SettingsReport Run() {
        // Lines the parser passed over, each with its reason.
        for (const standin::IniIgnoredLine& line : ini_.Ignored)
            Add(Severity::Warning, line.Line, std::string("ignored: ") + line.Why);
        Check_Sections();
        for (const standin::IniSection& section : ini_.Sections)
            for (const standin::IniEntry& entry : section.Entries)
                Check_Entry(section, entry);
        // The effective values, one per key in table order.
        for (const SettingKey& key : Setting_Keys)
            report_.Values.push_back(Effective(key));
        for (const EffectiveSetting& value : report_.Values)
            Check_Value(value, "");
        // With no override section named, every other section is checked as the override section
        // of its own map.
        if (report_.Section.empty())
            Find_Overrides();
        std::stable_sort(report_.Findings.begin(), report_.Findings.end(),
                         [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
        return report_;
    }

  private:
    void Add(Severity level, size_t line, std::string text) {
        // Findings are appended unsorted; Run sorts them at its end.
        report_.Findings.push_back({level, line, std::move(text)});
    }

    const standin::IniEntry* Entry(const char* section, const char* key) const {
        // The parser's own lookup, so its matching of names decides which entry is found.
        return standin::Find_Ini_Entry(ini_, section, key);
    }

    bool Has_Section(const std::string& name) const {
        return standin::Find_Ini_Section(ini_, name.c_str()) != nullptr;
    }

    // " (did you mean [Name]?)" for the file's section nearest to a name, or nothing.
    std::string Suggested_Section(const std::string& name, std::string* found = nullptr) const {
        // A name given bare on a command line ends at its first '&' (cmd and sh both take
        // it to end the command): "C" for "C&C_Field.mix", too short for any distance.
        std::vector<std::string> cut;
        for (const standin::IniSection& section : ini_.Sections) {
            const std::string& whole = section.Name;
            // A section counts when its name is `name` followed by '&', compared through
            // Ini_Names_Match, and no section already kept matches it, so a name given twice is
            // counted once.
            if (!name.empty() && whole.size() > name.size() && whole[name.size()] == '&' &&
                standin::Ini_Names_Match(whole.substr(0, name.size()).c_str(), name.c_str()) &&
                std::none_of(cut.begin(), cut.end(), [&](const std::string& seen) {
                    return standin::Ini_Names_Match(seen.c_str(), whole.c_str());
                }))
                cut.push_back(whole);
        }
        if (!cut.empty()) {
            const std::string quote =
                "a name with & must stand in double quotes on the command line: --section \"";
            // With --section C and a lone [C&C_Field.mix], this suggests that name with the
            // quoting advice, and found receives it.
            if (cut.size() == 1) {
                if (found)
                    *found = cut.front();
                return " (did you mean [" + cut.front() + "]? " + quote + cut.front() + "\")";
            }
            // With several such sections none is picked: the first one is shown in the quoting
            // advice, and the rest are only counted.
            return " (" + quote + cut.front() + "\"; the file has " + std::to_string(cut.size()) +
                   " sections whose names begin " + name + "&)";
        }
        // Section names are map names, alike in all but a few letters ("C&C_Field.mix",
        // "C&C_Islands.mix"): closer is asked of them than of keys.
        Nearest nearest(name, 5);
        // Candidates are the sections that First_Sections indexes. With share 5, a 13-letter name
        // such as "C&C_Field.mix" allows at most 2 edits.
        for (const auto& first : ini_.First_Sections)
            nearest.Consider(ini_.Sections[first.second].Name);
        // found is emptied when nothing is near, and callers test it for that.
        if (found)
            *found = nearest.Found();
        return nearest.Found().empty() ? "" : " (did you mean [" + nearest.Found() + "]?)";
    }

    // For each section, the first of its name (a name given again is one section to the
    // reader), and for each first one, every part of it in file order.
    void Find_Parts() {
        // Both vectors have one slot per section; parts_ stays empty at every index that is not
        // the first of its name.
        first_of_.resize(ini_.Sections.size());
        parts_.resize(ini_.Sections.size());
        for (size_t s = 0; s < ini_.Sections.size(); ++s) {
            // Find_Ini_Section returns an element of Sections; subtracting the data pointer gives
            // its index, so a repeated header points back to the index of its first one.
            first_of_[s] =
                static_cast<size_t>(standin::Find_Ini_Section(ini_, ini_.Sections[s].Name.c_str()) -
                                    ini_.Sections.data());
            // s rises, so each list of parts is in file order.
            parts_[first_of_[s]].push_back(s);
        }
    }

    // "A (line 2), B (line 3)" for the keys of every part of a section, the first few.
    std::string Keys_Listed(size_t first) const {
        // Keys past the tenth are only counted: 13 keys give ten "Key (line N)" items and " and 3
        // more". The text is empty when no part has an entry.
        constexpr size_t Named = 10;
        std::string keys;
        size_t count = 0;
        for (size_t s : parts_[first]) {
            for (const standin::IniEntry& entry : ini_.Sections[s].Entries)
                if (count++ < Named)
                    keys += (keys.empty() ? "" : ", ") + entry.Key + " (line " +
                            std::to_string(entry.Line) + ")";
        }
        if (count > Named)
            keys += " and " + std::to_string(count - Named) + " more";
        return keys;
    }

    void Check_Sections() {
        report_.Section_Found = Has_Section(report_.Section);
        Find_Parts();
        // An index no section has, so the skip test below matches no section unless a misspelt
        // [General] is found.
        size_t misspelt = ini_.Sections.size();
        // With no sections at all, nothing could have been meant for [General], so this is only a
        // warning.
        if (!Has_Section(General) && ini_.Sections.empty()) {
            Add(Severity::Warning, 0,
                "no [General] section: only the override section and the defaults count");
        } else if (!Has_Section(General)) {
            // Every key the operator meant for every map is then read on none but the map
            // whose override section bears that name.
            std::string nearest;
            // Only found is wanted here; the text is built below with the section's keys listed.
            Suggested_Section(General, &nearest);
            std::string text = "no [General] section, which the plugin reads on every map";
            if (!nearest.empty()) {
                // The nearest name is mapped to the first section of that name, so all its parts'
                // keys are listed and that section is not given a note of its own below.
                misspelt = first_of_[static_cast<size_t>(
                    standin::Find_Ini_Section(ini_, nearest.c_str()) - ini_.Sections.data())];
                const std::string keys = Keys_Listed(misspelt);
                text += ": [" + nearest + "] on line " +
                        std::to_string(ini_.Sections[misspelt].Line) + ": did you mean [General]?" +
                        (keys.empty() ? ""
                                      : " Its keys are read only on a map whose override section "
                                        "is [" +
                                            nearest + "]: " + keys);
            }
            Add(Severity::Error, 0,
                text + (nearest.empty() ? ": " : "; ") +
                    "wherever no override section sets a key, it takes its default");
        }
        // Also fills report_.Nearest_Section, which the loop below uses to skip that section,
        // since this warning already names it.
        if (!report_.Section.empty() && !report_.Section_Found)
            Add(Severity::Warning, 0,
                "no section [" + report_.Section + "] in the file" +
                    Suggested_Section(report_.Section, &report_.Nearest_Section) +
                    ": every key comes from [General] or its default");
        for (size_t s = 0; s < ini_.Sections.size(); ++s) {
            const standin::IniSection& section = ini_.Sections[s];
            const standin::IniSection& first = ini_.Sections[first_of_[s]];
            // A repeated header gets this warning alone; its keys are listed under its first
            // header through parts_.
            if (first_of_[s] != s) {
                Add(Severity::Warning, section.Line,
                    "[" + section.Name + "] repeats the section of line " +
                        std::to_string(first.Line) +
                        ": the simulator's reader takes both as one section, the keys here "
                        "after those of line " +
                        std::to_string(first.Line) +
                        " (a key given in both counts from the first); what the server's own "
                        "INI reader does with a section given twice is not known. Put every "
                        "key of [" +
                        first.Name + "] under one header, on line " + std::to_string(first.Line));
                continue;
            }
            // With an override section named, the other maps' sections are not read; the
            // one nearest to a section not in the file is named in that warning already.
            if (report_.Section.empty() || s == misspelt ||
                standin::Ini_Names_Match(section.Name.c_str(), report_.Nearest_Section.c_str()) ||
                standin::Ini_Names_Match(section.Name.c_str(), General) ||
                standin::Ini_Names_Match(section.Name.c_str(), report_.Section.c_str()))
                continue;
            const std::string keys = Keys_Listed(s);
            // A section with no keys gets no note.
            if (!keys.empty())
                Add(Severity::Note, section.Line,
                    "[" + section.Name + "] is not read on this map, whose override section is [" +
                        report_.Section + "]: its keys count only where the plugin host names [" +
                        section.Name + "]: " + keys);
        }
    }

    // Every section but [General] as the override section of some map: the value each
    // key it sets takes there, and what is wrong with those values.
    void Find_Overrides() {
        for (size_t s = 0; s < ini_.Sections.size(); ++s) {
            const standin::IniSection& section = ini_.Sections[s];
            // Repeated headers are skipped: their keys reach the first section of the name through
            // parts_.
            if (first_of_[s] != s || standin::Ini_Names_Match(section.Name.c_str(), General))
                continue;
            OverrideSection o{section.Name, section.Line, {}, {}};
            for (size_t part : parts_[s])
                o.Lines.push_back({ini_.Sections[part].Line, part + 1 < ini_.Sections.size()
                                                                 ? ini_.Sections[part + 1].Line - 1
                                                                 : static_cast<size_t>(-1)});
            // Only the keys the section sets, in table order; a key it leaves unset is not
            // reported here.
            for (const SettingKey& key : Setting_Keys)
                if (const standin::IniEntry* entry = Entry(section.Name.c_str(), key.Name))
                    o.Values.push_back(Read_Value(key, *entry, ValueSource::Override));
            for (const EffectiveSetting& value : o.Values)
                Check_Value(value, " in [" + section.Name + "]");
            report_.Overrides.push_back(std::move(o));
        }
    }

    void Check_Entry(const standin::IniSection& section, const standin::IniEntry& entry) {
        const std::string where = " in [" + section.Name + "]";
        // A nonzero Answered_At is the line of the earlier entry of this key, which counts instead
        // of this one.
        if (entry.Answered_At)
            Add(Severity::Warning, entry.Line,
                entry.Key + " is given again" + where + "; the first one, at line " +
                    std::to_string(entry.Answered_At) + ", counts");
        const SettingKey* key = Find_Setting_Key(entry.Key);
        // An unknown key gets only this warning, as it has no kind to check against.
        if (!key) {
            const SettingKey* nearest = Nearest_Key(entry.Key);
            Add(Severity::Warning, entry.Line,
                "unknown key " + Double_Quoted(entry.Key) + where +
                    ": the plugin does not read it" +
                    (nearest ? std::string(" (did you mean ") + nearest->Name + "?)" : ""));
            return;
        }
        if (key->Kind == KeyKind::Integer) {
            // What the plugin holds, quoted in each message below.
            const std::string read = std::to_string(standin::Ini_Integer(entry.Value));
            const size_t comment = Comment_Start(entry.Value);
            // The comment hint comes first: "2 ;two" suggests Key=2. "12abc" has no comment, so it
            // suggests the number as read, and "abc" gets neither hint.
            if (!Is_Number(entry.Value))
                Add(Severity::Error, entry.Line,
                    entry.Key + " = " + Double_Quoted(entry.Value) + where +
                        " is not a number: the plugin reads it as " + read +
                        (comment != std::string::npos
                             ? " (a comment goes on a line of its own: " + entry.Key + "=" +
                                   Before_Comment(entry.Value, comment) + ")"
                         : Number_Goes_On(entry.Value)
                             ? " (write the number alone, and any comment on a line of its "
                               "own: " +
                                   entry.Key + "=" + read + ")"
                             : ""));
            else if (Beyond_32_Bits(entry.Value))
                Add(Severity::Warning, entry.Line,
                    entry.Key + " = " + entry.Value + where +
                        " is beyond the 32-bit range: the plugin reads it as " + read);
            return;
        }
        // A text value is checked for what the operator may have meant, then for its length
        // against what As_Read keeps.
        Check_Text(entry, where);
        // As_Read shortens at an embedded NUL or at Text_Value_Limit; either way the message gives
        // the number of bytes kept.
        if (As_Read(entry.Value).size() < entry.Value.size())
            Add(Severity::Warning, entry.Line,
                entry.Key + where + " is " + Length_Text(entry.Value) +
                    " long: the plugin reads only its first " +
                    std::to_string(As_Read(entry.Value).size()) + " bytes");
    }

    // What an operator may have meant other than the text the simulator's reader gives: a
    // comment at the end, quotes around it, or no text at all. What the server's own
    // reader does with them is not known, so each is a warning with the line to write.
    void Check_Text(const standin::IniEntry& entry, const std::string& where) {
        const std::string unknown = "; what the server's own INI reader ";
        const std::string& value = entry.Value;
        // Only the first case that matches warns: empty, then a comment, then quotes, then a
        // Page_Off prefix.
        const size_t comment = Comment_Start(value);
        if (value.empty()) {
            Add(Severity::Warning, entry.Line,
                entry.Key + where + " is empty: the simulator's reader gives an empty text, " +
                    "and the page is a bare \"ppage <id> \"" + unknown +
                    "gives for an empty value is not known. Write a text, or -1 for no page: " +
                    entry.Key + "=-1");
        } else if (comment != std::string::npos) {
            // The value up to its comment, blanks trimmed; when it equals Page_Off, the message
            // says the page still is not switched off.
            const std::string meant = Before_Comment(value, comment);
            Add(Severity::Warning, entry.Line,
                entry.Key + where + " seems to end in a comment (" +
                    Double_Quoted(value.substr(comment)) +
                    "): the simulator's reader has no comments at the end of a line" +
                    (meant == Page_Off ? ", so the page is not switched off but reads "
                                       : " and pages ") +
                    Double_Quoted(value) + unknown + "does with it is not known. " +
                    (meant.empty()
                         ? "Write a text, or -1 for no page, and put the comment on a "
                           "line of its own"
                         : "Put the comment on a line of its own: " + entry.Key + "=" + meant));
        } else if (In_Quotes(value)) {
            // The text inside the quotes, offered as the line to write.
            const std::string meant = value.substr(1, value.size() - 2);
            Add(Severity::Warning, entry.Line,
                entry.Key + where + " is in quotes: the simulator's reader keeps them" +
                    (meant == Page_Off ? ", so the page is not switched off but reads "
                                       : " and pages ") +
                    value + " with its quotes" + unknown +
                    "does with quotes is not known. Write it without them: " + entry.Key + "=" +
                    meant);
        } else if (value.compare(0, 2, Page_Off) == 0 && value.size() > 2 &&
                   (value[2] < '0' || value[2] > '9')) {
            // The value begins with the two characters of Page_Off and goes on with something
            // other than a digit; a digit there makes another number, which is left alone.
            Add(Severity::Warning, entry.Line,
                entry.Key + where + " starts with -1 and goes on (" + Double_Quoted(value) +
                    "): only a text of exactly -1 switches the page off, so the page is not "
                    "switched off but reads " +
                    Double_Quoted(value) + unknown +
                    "does with it is not known. For no page, write -1 alone and any comment on "
                    "a line of its own: " +
                    entry.Key + "=-1");
        }
    }

    // A key's value as the plugin holds it, from an entry of the file.
    static EffectiveSetting Read_Value(const SettingKey& key, const standin::IniEntry& entry,
                                       ValueSource source) {
        // Source and Line record where the value came from, for the findings about it.
        EffectiveSetting value{&key, entry.Value};
        value.Source = source;
        value.Line = entry.Line;
        if (key.Kind == KeyKind::Integer) {
            // Text becomes the decimal form of what Ini_Integer gives, so a report shows the
            // number the plugin holds rather than what the file wrote.
            value.Number = standin::Ini_Integer(value.Text);
            value.Text = std::to_string(value.Number);
        } else {
            // Texts are cut as As_Read cuts them, so Page_Reach measures what is sent.
            value.Text = As_Read(value.Text);
        }
        return value;
    }

    EffectiveSetting Effective(const SettingKey& key) const {
        const standin::IniEntry* general = Entry(General, key.Name);
        const standin::IniEntry* override = Entry(report_.Section.c_str(), key.Name);
        // An override section's entry wins over the one in [General], which wins over the default.
        if (override)
            return Read_Value(key, *override, ValueSource::Override);
        if (general)
            return Read_Value(key, *general, ValueSource::General);
        // A default keeps the table's text, and an integer default is read through the same
        // Ini_Integer as a file entry.
        EffectiveSetting value{&key, key.Default};
        if (key.Kind == KeyKind::Integer)
            value.Number = standin::Ini_Integer(value.Text);
        return value;
    }

    // `where`: " in [Name]" for a value of a map's section seen on its own; empty for the
    // value the plugin uses.
    void Check_Value(const EffectiveSetting& value, const std::string& where) {
        const std::string name = value.Key->Name + where;
        if (value.Key->Kind == KeyKind::Integer) {
            // ActivationWaitTime is the one integer key that is not a limit, so it gets its own
            // note.
            const bool wait = std::strcmp(value.Key->Name, "ActivationWaitTime") == 0;
            if (wait && value.Number <= 0)
                Add(Severity::Note, value.Line,
                    name + " is " + value.Text + ": charges are judged at the next moment");
            else if (!wait && value.Number <= 0)
                Add(Severity::Note, value.Line,
                    name + " is " + value.Text +
                        ": every charge that this limit counts is removed");
            return;
        }
        if (value.Source == ValueSource::Default) {
            Add(Severity::Warning, 0,
                name + " is missing: its page reads \"null\" (give it a text, or -1 for none)");
            return;
        }
        // Page_Off switches the page off, so the length of this text does not matter.
        if (value.Text == Page_Off)
            return;
        // Empty when ids of four digits still fit on the page line.
        const std::string reach = Page_Reach(name, value.Text);
        if (!reach.empty())
            Add(Severity::Warning, value.Line, reach);
    }

    // Held by reference, so the document must outlive the Checker; Check_Settings uses it within
    // one call.
    const standin::IniDocument& ini_;
    std::vector<size_t> first_of_;           // Find_Parts
    std::vector<std::vector<size_t>> parts_; // Find_Parts
    // Built up by Run and returned by value.
    SettingsReport report_;
};

} // namespace

const SettingKey* Find_Setting_Key(const std::string& name) {
    // A linear search of the ten keys; the first whose name matches through Ini_Names_Match wins.
    for (const SettingKey& key : Setting_Keys)
        if (standin::Ini_Names_Match(key.Name, name.c_str()))
            return &key;
    return nullptr;
}

const EffectiveSetting& SettingsReport::Value(const char* key) const {
    // Names are matched as Find_Setting_Key matches them.
    for (const EffectiveSetting& value : Values)
        if (standin::Ini_Names_Match(value.Key->Name, key))
            return value;
    return Values.front(); // every report holds the ten keys
}

std::vector<const Finding*> SettingsReport::Findings_Within(const OverrideSection& section) const {
    // Findings are in line order, and so are the parts of a section: a search per part
    // keeps a file of many sections linear.
    std::vector<const Finding*> within;
    for (const auto& part : section.Lines) {
        auto f = std::lower_bound(Findings.begin(), Findings.end(), part.first,
                                  [](const Finding& f, size_t line) { return f.Line < line; });
        for (; f != Findings.end() && f->Line <= part.second; ++f)
            within.push_back(&*f);
    }
    return within;
}

size_t SettingsReport::Count(Severity level) const {
    // Counts one severity across all findings.
    return static_cast<size_t>(std::count_if(Findings.begin(), Findings.end(),
                                             [&](const Finding& f) { return f.Level == level; }));
}

SettingsReport Check_Settings(const standin::IniDocument& ini, const std::string& section) {
    // A new Checker for each call, so nothing carries over from one report to the next.
    return Checker(ini, section).Run();
}

namespace {

std::string How_To_Save() {
    return "save it as ANSI or UTF-8 without a byte order mark";
}

// The error that names what the bytes are, for anything but plain text.
Finding Encoding_Error(const EncodingFound& found, const std::string& bytes,
                       SettingsReading reading) {
    // Whether the file is read as meant decides the parenthesis at the end of each message.
    const bool meant = reading == SettingsReading::As_Meant;
    switch (found.Kind) {
    case Encoding::Utf8_Mark:
        return {Severity::Error, 0,
                "the file starts with a UTF-8 byte order mark: the server's INI reader may take "
                "its three bytes as part of the first line, and a section named there would be "
                "lost (the simulator's reader loses it); " +
                    How_To_Save() +
                    (meant ? " (the rest of this check reads the file without the mark)" : "")};
    case Encoding::Utf16_Le:
    case Encoding::Utf16_Be:
        return {Severity::Error, 0,
                std::string("the file is ") + Encoding_Name(found.Kind) +
                    (found.By_Mark ? " (by its byte order mark)" : " (by the NULs in its bytes)") +
                    ", which editors may call \"Unicode\": the server's INI reader takes text "
                    "byte by byte and may find no key in it, and the plugin then runs on the "
                    "defaults; " +
                    How_To_Save() +
                    (meant ? " (the rest of this check reads the text it holds)"
                           : " (the simulator's reader finds no key in it)")};
    case Encoding::Binary:
        return {Severity::Error, 0,
                "the file is not text: " + std::to_string(found.Control_Bytes) + " of its " +
                    std::to_string(bytes.size()) + " bytes are control bytes, and it starts " +
                    Hex_Bytes(bytes, 8) +
                    " (is it the settings file?); a settings file is plain text: " + How_To_Save()};
    case Encoding::Plain:
        break;
    }
    // Plain falls through to an empty error; Check_Settings_Bytes asks for this error only for
    // other kinds.
    return {Severity::Error, 0, ""};
}

// What the reader makes of the bytes, or of the text they hold when read as meant.
standin::IniDocument Parsed(const std::string& bytes, const EncodingFound& found, bool meant) {
    // Binary content read as meant puts no text in the stream, so the document parses from an
    // empty stream.
    std::istringstream in;
    if (!meant)
        in.str(bytes);
    else if (found.Kind == Encoding::Utf8_Mark)
        in.str(bytes.substr(3));
    else if (found.Kind == Encoding::Utf16_Le || found.Kind == Encoding::Utf16_Be)
        in.str(
            Utf16_To_Utf8(bytes.substr(found.By_Mark ? 2 : 0), found.Kind == Encoding::Utf16_Be));
    else if (found.Kind != Encoding::Binary)
        in.str(bytes);
    return standin::Parse_Ini(in);
}

// Findings stay in line order, those of no line first; what concerns the whole file comes
// before the others of its line.
void In_Line_Order(std::vector<Finding>& findings, Finding finding) {
    const auto at = std::lower_bound(findings.begin(), findings.end(), finding.Line,
                                     [](const Finding& f, size_t line) { return f.Line < line; });
    findings.insert(at, std::move(finding));
}

size_t Line_Of(const std::string& bytes, size_t offset) {
    return 1 + static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

} // namespace

SettingsReport Check_Settings_Bytes(const std::string& bytes, const std::string& section,
                                    SettingsReading reading) {
    const EncodingFound found = Find_Encoding(bytes);
    const bool meant = reading == SettingsReading::As_Meant;
    const bool utf16 = found.Kind == Encoding::Utf16_Le || found.Kind == Encoding::Utf16_Be;
    // Only a UTF-8 mark or UTF-16 changes the text that is parsed; binary content read as meant is
    // marked Not_Read instead.
    const bool read_as_meant = meant && (utf16 || found.Kind == Encoding::Utf8_Mark);
    // The checker sees only the parsed document; the encoding findings are added or the others
    // trimmed afterwards.
    SettingsReport report = Check_Settings(Parsed(bytes, found, meant), section);
    report.File_Encoding = found;
    report.Read_As_Meant = read_as_meant;
    report.Not_Read = meant && found.Kind == Encoding::Binary;
    std::vector<Finding>& findings = report.Findings;
    if (found.Kind == Encoding::Plain) {
        // The findings are already in line order, so a line-0 warning put at the front keeps that
        // order.
        if (bytes.empty())
            findings.insert(findings.begin(), {Severity::Warning, 0,
                                               "the file is empty: every key takes its default"});
        else if (found.Control_Bytes)
            In_Line_Order(
                findings,
                {Severity::Warning, Line_Of(bytes, found.First_Control),
                 "control bytes in the file (" + std::to_string(found.Control_Bytes) +
                     ", the first on this line; shown as \\xNN): a settings file is plain text"});
    } else {
        // What the reader made, line by line, of bytes that are not text says nothing to
        // mend: only the error and what concerns the whole file stay.
        if (report.Not_Read)
            findings.clear();
        else if (found.Kind != Encoding::Utf8_Mark && !read_as_meant)
            findings.erase(std::remove_if(findings.begin(), findings.end(),
                                          [](const Finding& f) {
                                              // True marks a finding for removal.
                                              return f.Line != 0 || f.Level == Severity::Error;
                                          }),
                           findings.end());
        In_Line_Order(findings, Encoding_Error(found, bytes, reading));
    }
    return report;
}

std::string Page_Line(int32_t player_id, const std::string& text) {
    // The line the plugin sends, with the text as it is.
    return "ppage " + std::to_string(player_id) + " " + text;
}

// Page_Line(0, text) already holds a one-digit id, so the test at digits = k asks whether an id of
// k+1 digits fits. If that line is exactly Page_Line_Limit bytes, k = 0 passes and k = 1 fails,
// giving 1: one-digit ids only. The result is capped at 4.
size_t Longest_Id_Paged(const std::string& text) {
    size_t digits = 0;
    while (digits < 4 && Page_Line(0, text).size() + digits <= Page_Line_Limit)
        ++digits;
    return digits;
}

bool Paged_To_Nobody(const std::string& text) {
    // Nothing is paged either when the page is off or when not even a one-digit id fits.
    return text == Page_Off || Longest_Id_Paged(text) == 0;
}

bool Looks_Like_Settings(const std::string& bytes) {
    // The bytes are parsed as they are; one known key in any section is enough.
    std::istringstream in(bytes);
    const standin::IniDocument ini = standin::Parse_Ini(in);
    for (const standin::IniSection& section : ini.Sections)
        for (const standin::IniEntry& entry : section.Entries)
            if (Find_Setting_Key(entry.Key))
                return true;
    return false;
}

std::string Page_Reach(const std::string& key, const std::string& text) {
    const size_t digits = Longest_Id_Paged(text);
    const std::string length = " (" + Length_Text(text) + "; a page line holds at most " +
                               std::to_string(Page_Line_Limit) + " bytes)";
    // No id fits at all.
    if (digits == 0)
        return key + " is too long ever to be sent" + length;
    // The text fits only for short ids: with 2, ids of three or more digits get nothing.
    if (digits < 4)
        return key + " is not sent to players whose id has more than " + std::to_string(digits) +
               (digits == 1 ? " digit" : " digits") + length;
    return "";
}

bool Read_Settings_Bytes(const std::string& path, std::string& bytes, std::string& error) {
    const PathKind kind = Kind_Of_Path(path);
    // Folders and devices are refused before any open is tried.
    if (kind == PathKind::Folder || kind == PathKind::Device) {
        error = path + (kind == PathKind::Folder ? ": is a folder" : ": is a device") +
                ", not a settings file";
        return false;
    }
    // Binary mode keeps the bytes as they are, so encoding detection sees every mark, NUL and line
    // end.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read right after the failed open, before any other call can change it.
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // bad() reports a failure partway through the read; bytes is then left unchanged.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    bytes = content.str();
    return true;
}

} // namespace sim

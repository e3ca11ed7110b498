/*
 * Holds one line's parsing state (its words, the next word to take, and the line number) plus the
 * error list it appends to, so the statement readers take words in order and every failure is
 * reported. Each check records a message and returns false, so callers chain them with ||. Begin
 * must run before Split for each line.
 */
#include "sim/scenario/scenario_statement.h"

#include "sim/text/names.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sim {

void Statement::Begin(size_t number) {
    at_.Line = number;
    words_.clear();
    next_ = 0;
}

bool Statement::Split(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // Inside quotes, a backslash before a quote or another backslash is dropped and the
            // next character kept; any other backslash stays as written.
            Word word{"", true};
            for (++i;; ++i) {
                // An unclosed quote fails the whole line, and the caller stops on false.
                if (i == line.size())
                    return Error("a quoted text without its closing \"");
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word.Text += line[i];
            }
            ++i;
            words_.push_back(word);
        } else {
            // An unquoted word ends at a blank, a quote or a #, so `a"b"` splits into a and the
            // quoted b.
            const size_t end = line.find_first_of(" \t\"#", i);
            words_.push_back({line.substr(i, end - i), false});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return true;
}

std::string Statement::Take_Keyword() {
    std::string word = words_[next_++].Text;
    // The caller must have checked More(). A quoted first word comes back wrapped in quotes, so it
    // matches no keyword, and the error shows it as written.
    if (words_[0].Quoted)
        word = "\"" + word + "\"";
    return word;
}

bool Statement::Next_Is(const char* word) const {
    // A quoted word never matches, so "by" written in quotes is not the keyword by.
    return More() && !words_[next_].Quoted && words_[next_].Text == word;
}

bool Statement::Take(std::string& word, const std::string& wanted) {
    if (!More())
        return Error("missing " + wanted);
    word = words_[next_++].Text;
    return true;
}

bool Statement::Take_Word(const char* word) {
    if (Next_Is(word)) {
        ++next_;
        return true;
    }
    return Error(std::string("expected ") + Quoted(word) +
                 (More() ? " instead of " + Quoted(words_[next_].Text) : ""));
}

bool Statement::End_Of_Statement() {
    if (More())
        return Error("unexpected " + Quoted(words_[next_].Text) + " at the end of the line");
    return true;
}

bool Statement::Error(const std::string& text) {
    errors_.push_back({at_, text});
    return false;
}

bool Statement::Integer(const std::string& text, const std::string& what, int64_t low, int64_t high,
                        int32_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // Empty text, trailing characters and out-of-range values all fail: "12x" leaves end at x, and
    // 5000000000 exceeds INT32_MAX, so the cast below never truncates.
    if (text.empty() || *end != '\0' || errno == ERANGE || n < low || n > high)
        return Error(what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not " + Quoted(text));
    value = static_cast<int32_t>(n);
    return true;
}

bool Statement::Team(int32_t& team) {
    std::string word;
    if (!Take(word, "the team after 'team'"))
        return false;
    if (word == "nod") {
        team = 0;
        return true;
    }
    if (word == "gdi") {
        team = 1;
        return true;
    }
    return Integer(word, "a team (or nod, gdi)", INT32_MIN, INT32_MAX, team);
}

bool Statement::Seconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // isfinite rejects the inf and nan that strtod accepts.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > Longest_Time)
        return Error("a time must be a number of seconds from 0 to " +
                     std::to_string(static_cast<long>(Longest_Time)) + ", not " + Quoted(text));
    seconds = value;
    return true;
}

bool Statement::New_Name(const Scenario& scenario, const std::string& name) {
    if (name.empty() || name == "nobody" || name == "nothing")
        return Error(Quoted(name) + " cannot be a name");
    if (const Thing* thing = scenario.Find(name))
        return Error("the name " + Quoted(name) + " is taken (defined at " +
                     To_String(thing->Defined) + ")");
    return true;
}

const Thing* Statement::Known(const Scenario& scenario, const std::string& name, const char* what,
                              std::initializer_list<ThingKind> kinds) {
    const Thing* thing = scenario.Find(name);
    if (!thing) {
        Error(std::string("no ") + what + " named " + Quoted(name) +
              " is defined before this line");
        return nullptr;
    }
    for (ThingKind kind : kinds)
        if (thing->Kind == kind)
            return thing;
    Error(Quoted(name) + " is not a " + what);
    return nullptr;
}

} // namespace sim

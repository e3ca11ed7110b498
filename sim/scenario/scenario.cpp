/*
 * Turns scenario text into a Scenario. Read_Scenario refuses folders, devices, empty and non-text
 * files, drops a UTF-8 mark, and hands the text to Parse_Scenario, which feeds each line to a
 * Parser. The Parser owns one Statement that collects every error and is shared by the settings,
 * step and expectation readers, which are chosen by each line's first word. The rule-name table
 * backs both Rule_Name and Rule_Named.
 */
#include "sim/scenario/scenario.h"

#include "sim/scenario/expect_statements.h"
#include "sim/scenario/scenario_statement.h"
#include "sim/scenario/settings_statements.h"
#include "sim/scenario/step_statements.h"
#include "sim/text/names.h"
#include "sim/text/system_path.h"
#include "sim/text/text_encoding.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

std::string To_String(const Place& place) {
    return place.Line ? place.File + ":" + std::to_string(place.Line) : place.File;
}

namespace {

struct RuleName {
    Rule Value;
    const char* Name;
};
// Lookups both ways scan this table: a value not listed prints as none, and a name not listed
// reads as Rule::None.
const RuleName Rule_Names[] = {
    {Rule::None, "none"},
    {Rule::Protected_Object, "protected-object"},
    {Rule::Own_Harvester, "own-harvester"},
    {Rule::Occupied_Vehicle, "occupied-vehicle"},
    {Rule::Proximity_On_Vehicle, "proximity-on-vehicle"},
    {Rule::Remote_Limit, "RemoteC4Limit"},
    {Rule::Timed_Limit, "TimedC4Limit"},
    {Rule::Remote_Stacked, "RemoteC4Stacked"},
    {Rule::Timed_Stacked, "TimedC4Stacked"},
};

// A scenario read line by line: an `ini` line as written, any other line a statement
// given to the reader of its first word. A line with an error leaves the next ones to be
// read, so every error of a file is reported.
class Parser {
  public:
    // Members are built in declaration order, so errors_ and statement_ exist before the three
    // readers that take statement_. The body then wipes whatever the target scenario held.
    Parser(const std::string& file, Scenario& scenario)
        : scenario_(scenario), statement_(file, errors_), settings_(statement_, scenario),
          steps_(statement_, scenario), expectations_(statement_, scenario) {
        scenario_ = Scenario{};
        scenario_.File = file;
    }

    void Line(const std::string& raw, size_t number) {
        // Begin runs before any early return, so it resets the words and the line number for every
        // line, blank ones included.
        statement_.Begin(number);
        std::string line = raw;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            return;
        // A line counts as a statement even if it later fails, so Finish only objects to files
        // made entirely of blanks and comments.
        if (line[start] != '#')
            ++statements_;
        // A settings line is taken as written, comments and all: it is the settings
        // file's own syntax.
        if (line.compare(start, 3, "ini") == 0 &&
            (start + 3 == line.size() || line[start + 3] == ' ' || line[start + 3] == '\t')) {
            const size_t text = line.find_first_not_of(" \t", start + 3);
            settings_.Ini(text == std::string::npos ? "" : line.substr(text));
            return;
        }
        // A comment line splits into no words and stops here. A failed split has already recorded
        // its error.
        if (!statement_.Split(line) || !statement_.More())
            return;
        Dispatch(statement_.Take_Keyword());
    }

    std::vector<ScenarioError> Finish() {
        if (statements_ == 0)
            errors_.push_back({{scenario_.File, 0},
                               "holds no statement, only blank lines and comments: nothing to "
                               "play"});
        return errors_;
    }

  private:
    void Dispatch(const std::string& word) {
        // Vehicle, harvester and object share one reader and get the word to tell them apart; at
        // and wait share one, with a flag set for wait.
        if (word == "player")
            steps_.Player();
        else if (word == "vehicle" || word == "harvester" || word == "object")
            steps_.Object(word);
        else if (word == "board")
            steps_.Board();
        else if (word == "leave")
            steps_.Leave();
        else if (word == "charge")
            steps_.Charge();
        else if (word == "at" || word == "wait")
            steps_.Time(word == "wait");
        else if (word == "expect")
            expectations_.Expect();
        else if (word == "settings")
            settings_.Settings();
        else if (word == "section")
            settings_.Section();
        else
            statement_.Error("unknown word " + Quoted(word) +
                             " (a line starts with player, vehicle, harvester, object, board, "
                             "leave, charge, at, wait, expect, settings, ini or section)");
    }

    Scenario& scenario_;
    std::vector<ScenarioError> errors_;
    Statement statement_;
    SettingsStatements settings_;
    StepStatements steps_;
    ExpectStatements expectations_;
    size_t statements_ = 0;
};

} // namespace

const char* Rule_Name(Rule rule) {
    for (const RuleName& r : Rule_Names)
        if (r.Value == rule)
            return r.Name;
    return "none";
}

std::string Rule_Names_Listed() {
    std::string names;
    for (const RuleName& r : Rule_Names)
        if (r.Value != Rule::None)
            names += std::string(names.empty() ? "" : ", ") + r.Name;
    return names;
}

Rule Rule_Named(const std::string& name) {
    // Letter case is ignored, so `remotec4limit` gives Rule::Remote_Limit.
    for (const RuleName& r : Rule_Names)
        if (Equal_Ignoring_Case(r.Name, name.c_str()))
            return r.Value;
    return Rule::None;
}

const Thing* Scenario::Find(const std::string& name) const {
    for (const Thing& thing : Things)
        if (thing.Name == name)
            return &thing;
    return nullptr;
}

std::vector<ScenarioError> Parse_Scenario(std::istream& in, const std::string& file,
                                          Scenario& scenario) {
    Parser parser(file, scenario);
    std::string line;
    // Lines count from 1, leaving 0 for errors about the whole file.
    for (size_t number = 1; std::getline(in, line); ++number)
        parser.Line(line, number);
    return parser.Finish();
}

std::vector<ScenarioError> Read_Scenario(const std::string& path, Scenario& scenario) {
    const PathKind kind = Kind_Of_Path(path);
    if (kind == PathKind::Folder)
        return {{{path, 0}, "is a folder, not a scenario file"}};
    if (kind == PathKind::Device)
        return {{{path, 0}, "is a device, not a scenario file"}};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {{{path, 0}, std::string("cannot be read (") + std::strerror(errno) + ")"}};
    std::ostringstream content;
    content << in.rdbuf();
    std::string bytes = content.str();
    if (bytes.empty())
        return {{{path, 0}, "is empty: nothing to play"}};
    const EncodingFound found = Find_Encoding(bytes);
    if (found.Kind == Encoding::Utf8_Mark)
        bytes.erase(0, 3);
    else if (found.Kind != Encoding::Plain)
        return {{{path, 0},
                 std::string("is ") +
                     (found.Kind == Encoding::Binary ? "not text"
                                                     : std::string(Encoding_Name(found.Kind))) +
                     ", not a scenario file: a scenario is plain text, saved as ANSI or UTF-8"}};
    std::istringstream text(bytes);
    return Parse_Scenario(text, path, scenario);
}

} // namespace sim

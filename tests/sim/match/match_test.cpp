// Matches played on the plugin's own code through the simulator's engine: the timeline's
// facts, how each rule is told, expectations met and failed, and the play command's
// answers to bad input.
#include "sim/match/match.h"
#include "sim/program/commands.h"

#include "harness/plugin_source.h"
#include "platform/message_box_posix.h"
#include "standin/message_boxes.h"
#include "tests/binary/pe_file.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test here parses a scenario written as text, plays it on an in-process plugin through
// Play_Match and keeps every event it emits in events_, so the helpers below can filter them by
// type after the match.
class MatchTest : public ::testing::Test {
  protected:
    // The recording message box handler is installed for each test and set back to nullptr in
    // TearDown, so it never outlasts the test that put it there.
    void SetUp() override { Set_Message_Box_Handler(&standin::Record_Message_Box); }
    void TearDown() override { Set_Message_Box_Handler(nullptr); }

    // Plays a scenario written here; the events by type, in order.
    sim::MatchResult Play(const std::string& text, const sim::MatchOptions& options = {}) {
        // The scenario text is read from a string stream under the name "test.scenario", which is
        // why failed expectations below are reported as test.scenario:LINE.
        std::istringstream in(text);
        // Parse errors are collected, not thrown; a scenario that fails to parse is still handed
        // to Play_Match, so the EXPECT here is what makes such a test fail visibly.
        const auto errors = sim::Parse_Scenario(in, "test.scenario", scenario_);
        EXPECT_TRUE(errors.empty()) << errors.front().Text;
        // Cleared before every match so that a second Play in one test, as in the
        // expectations-free test, is checked only against its own events.
        events_.clear();
        // The callback appends events in the order the engine emits them, so an index into
        // Of_Type("judged") is an index into judgement order.
        return sim::Play_Match(scenario_, *plugin_, options,
                               [this](const sim::Event& e) { events_.push_back(e); });
    }

    // Returns copies of the matching events, keeping their emission order; an unknown type gives
    // an empty vector.
    std::vector<sim::Event> Of_Type(const std::string& type) const {
        std::vector<sim::Event> found;
        for (const sim::Event& e : events_)
            if (e.Type == type)
                found.push_back(e);
        return found;
    }

    // A field of an event, as its JSON text.
    static std::string Field(const sim::Event& e, const std::string& name) {
        // Returns the first field with that name as its raw JSON text, so strings keep their
        // quotes (the rule reads "\"TimedC4Limit\"") and booleans read true or false; a missing
        // field gives "", which matches no expected value.
        for (const sim::Field& f : e.Fields)
            if (f.Name == name)
                return f.Json;
        return "";
    }

    // charge: "removed by RULE" or "stays", and the pages of its judgement.
    std::map<std::string, std::string> Verdicts() const {
        // The map is keyed by charge name, so its order is alphabetical by name, not by judgement
        // time; the ElementsAre below relies on that.
        std::map<std::string, std::string> verdicts;
        // substr(1, size - 2) strips the JSON quotes: "\"a\"" of size 3 becomes "a". A removed
        // charge with rule "\"own-harvester\"" and pages "[\"ppage 5 general\"]" becomes removed
        // by "own-harvester" ["ppage 5 general"]; one that stays becomes stays [].
        for (const sim::Event& e : Of_Type("judged"))
            verdicts[Field(e, "charge").substr(1, Field(e, "charge").size() - 2)] =
                (Field(e, "removed") == "true" ? "removed by " + Field(e, "rule") : "stays") + " " +
                Field(e, "pages");
        return verdicts;
    }

    // Each test builds its own in-process plugin source, so no plugin state carries over between
    // tests.
    std::unique_ptr<harness::PluginSource> plugin_ = harness::In_Process_Source();
    sim::Scenario scenario_;
    std::vector<sim::Event> events_;
};

// Scenario lines starting with ini become lines of the settings file; each page key gets a
// different text, so a page seen in the timeline tells which key sent it.
const char* const Messages = "ini [General]\n"
                             "ini PPAGE_Message=general\n"
                             "ini RemoteC4Limit_Message=remote limit\n"
                             "ini TimedC4Limit_Message=timed limit\n"
                             "ini RemoteC4Stacked_Message=remote stacked\n"
                             "ini TimedC4Stacked_Message=timed stacked\n";

} // namespace

// Charges a to g are placed at time 0, and h, i and j after wait 2; e is rex's first remote charge
// on a one-seat vehicle and h on bike is his second, which is why h alone falls to RemoteC4Limit
// 1.
TEST_F(MatchTest, every_rule_is_told_from_the_page_and_the_world) {
    const sim::MatchResult result = Play(std::string(Messages) + "player rex id 5 team 0\n"
                                                                 "player bo id 6 team 0\n"
                                                                 "harvester harv team 0\n"
                                                                 "object hand team 0 protected\n"
                                                                 "vehicle tank team 0 seats 2\n"
                                                                 "vehicle buggy team 0 seats 1\n"
                                                                 "vehicle bike team 0 seats 1\n"
                                                                 "object wall team 2\n"
                                                                 "board bo tank\n"
                                                                 "charge a rex remote on harv\n"
                                                                 "charge b rex remote on hand\n"
                                                                 "charge c rex remote on tank\n"
                                                                 "charge d rex proximity on buggy\n"
                                                                 "charge e rex remote on buggy\n"
                                                                 "charge f rex timed on wall\n"
                                                                 "charge g rex timed on f\n"
                                                                 "wait 2\n"
                                                                 "charge h rex remote on bike\n"
                                                                 "charge i rex timed on g\n"
                                                                 "charge j rex timed on nothing\n");
    // The verdicts are read only after the match is known to have been played; a failed load would
    // leave no judged events to compare.
    ASSERT_TRUE(result.Played) << result.Error;
    EXPECT_EQ(result.Health_Problems, 0u);
    // Besides the rule names, this pins that each removal paged the owner, id 5, with the text of
    // its own key, and that a charge that stays sends no page.
    EXPECT_THAT(Verdicts(),
                ElementsAre(std::pair<const std::string, std::string>(
                                "a", "removed by \"own-harvester\" [\"ppage 5 general\"]"),
                            std::pair<const std::string, std::string>(
                                "b", "removed by \"protected-object\" [\"ppage 5 general\"]"),
                            std::pair<const std::string, std::string>(
                                "c", "removed by \"occupied-vehicle\" [\"ppage 5 general\"]"),
                            std::pair<const std::string, std::string>(
                                "d", "removed by \"proximity-on-vehicle\" [\"ppage 5 general\"]"),
                            std::pair<const std::string, std::string>("e", "stays []"),
                            std::pair<const std::string, std::string>("f", "stays []"),
                            std::pair<const std::string, std::string>("g", "stays []"),
                            std::pair<const std::string, std::string>(
                                "h", "removed by \"RemoteC4Limit\" [\"ppage 5 remote limit\"]"),
                            std::pair<const std::string, std::string>(
                                "i", "removed by \"TimedC4Stacked\" [\"ppage 5 timed stacked\"]"),
                            std::pair<const std::string, std::string>("j", "stays []")));
    // Each judgement at the end of its own wait (ActivationWaitTime 1).
    std::vector<double> times;
    for (const sim::Event& e : Of_Type("judged"))
        times.push_back(e.Time);
    // Seven charges placed at 0 are judged at 0 + 1; wait 2 moves the clock to 2, so the last
    // three are judged at 3.
    EXPECT_THAT(times, ElementsAre(1, 1, 1, 1, 1, 1, 1, 3, 3, 3));
    // Index 7 is the first judgement at time 3, charge h, the one removed by RemoteC4Limit.
    const sim::Event limit = Of_Type("judged")[7];
    EXPECT_THAT(limit.Text,
                HasSubstr("2 remote charges of 'rex' on such vehicles, RemoteC4Limit 1"));
    EXPECT_THAT(limit.Text, HasSubstr("rule from the page text (RemoteC4Limit_Message)"));
    // The same PPAGE_Message text is paged for charges a to d under four different rules, and the
    // first judgement is expected to tell its rule from the page text and the world together.
    EXPECT_THAT(Of_Type("judged")[0].Text,
                HasSubstr("rule from the page text (PPAGE_Message) and the world"));
    // The first log line is the plugin's own load message naming tarnwick.ini, even though the
    // settings here come from the scenario's ini lines.
    EXPECT_THAT(Of_Type("log").at(0).Text,
                HasSubstr("_GENERAL New settings detected and loaded from tarnwick.ini!"));
}

// c1 is placed first and judged before c2; c2 is the second timed charge of player 1234 on
// one-seat vehicles and c3 sits on his own team's harvester, so both rules can be named from the
// world alone.
TEST_F(MatchTest, without_a_page_the_world_tells_the_rule_and_the_timeline_says_why_none_came) {
    const std::string world = "player rex id 1234 team 1\n"
                              "vehicle v1 team 1 seats 1\n"
                              "vehicle v2 team 1 seats 1\n"
                              "harvester h team 1\n"
                              "charge c1 rex timed on v1\n"
                              "wait 1\n"
                              "charge c2 rex timed on v2\n"
                              "charge c3 rex remote on h\n";
    // Each row silences the pages a different way, and Silence is the reason the judgement must
    // give for the missing page.
    struct Row {
        const char* Name;
        std::string Settings;
        const char* Silence;
    };
    // In the too-long row the page line is "ppage 1234 " (11 characters for a four-digit id) plus
    // 245 characters of text, 256 in all, one over the console's 255.
    for (const Row& row :
         {Row{"switched off", "ini [General]\nini TimedC4Limit_Message=-1\nini PPAGE_Message=-1\n",
              "TimedC4Limit_Message is -1: its page is switched off"},
          Row{"too long",
              "ini [General]\nini TimedC4Limit_Message=" + std::string(245, 't') +
                  "\nini PPAGE_Message=" + std::string(245, 'p') + "\n",
              "the page line would be 256 characters, more than the console's 255"}}) {
        SCOPED_TRACE(row.Name);
        // Play clears events_, so each row's judged events come from its own match only.
        ASSERT_TRUE(Play(row.Settings + world).Played);
        const std::vector<sim::Event> judged = Of_Type("judged");
        ASSERT_EQ(judged.size(), 3u);
        EXPECT_EQ(Field(judged[1], "rule"), "\"TimedC4Limit\"");
        EXPECT_EQ(Field(judged[2], "rule"), "\"own-harvester\"");
        EXPECT_THAT(judged[1].Text, HasSubstr("rule from the world (no page was sent)"));
        EXPECT_THAT(judged[1].Text, HasSubstr("no page: " + std::string(row.Silence)));
        // With no page sent, the pages field is an empty JSON array.
        EXPECT_EQ(Field(judged[1], "pages"), "[]");
    }
}

// PPAGE_Message and RemoteC4Limit_Message share the text "no", so a page cannot tell which key
// sent it and the rule has to come from the world.
TEST_F(MatchTest, a_text_shared_by_two_keys_leaves_the_rule_to_the_world) {
    ASSERT_TRUE(Play("ini [General]\n"
                     "ini PPAGE_Message=no\n"
                     "ini RemoteC4Limit_Message=no\n"
                     "player rex id 5 team 0\n"
                     "vehicle v1 team 0 seats 1\n"
                     "vehicle v2 team 0 seats 1\n"
                     "charge c1 rex remote on v1\n"
                     "wait 1\n"
                     "charge c2 rex remote on v2\n")
                    .Played);
    // at(1) throws if fewer than two charges were judged, instead of reading past the end.
    const sim::Event c2 = Of_Type("judged").at(1);
    EXPECT_EQ(Field(c2, "rule"), "\"RemoteC4Limit\"");
    EXPECT_THAT(c2.Text, HasSubstr("rule from the world (the page text is that of PPAGE_Message "
                                   "and RemoteC4Limit_Message)"));
}

// Messages is six lines, so the numbering in the comments starts at 7 with the player line, and
// the expect lines run from 13 to 20.
TEST_F(MatchTest, expectations_are_checked_and_a_failed_one_says_where_what_and_what_was_seen) {
    const sim::MatchResult result =
        Play(std::string(Messages) + "player rex id 5 team 0\n" // line 7
                                     "harvester h team 0\n"
                                     "object o team 1\n"
                                     "charge c1 rex remote on h\n" // line 10
                                     "charge c2 rex remote on o\n"
                                     "charge c3 rex remote on nothing\n"
                                     "expect removed c1 by own-harvester\n"
                                     "expect removed c2\n"                  // line 14: wrong
                                     "expect stays c1\n"                    // line 15: wrong
                                     "expect removed c1 by RemoteC4Limit\n" // line 16: wrong
                                     "expect page \"ppage 5 general\"\n"
                                     "expect page \"ppage 5 general\"\n" // line 18: only one
                                     "expect pages 2\n"                  // line 19: wrong
                                     "expect stays c3\n");
    ASSERT_TRUE(result.Played);
    EXPECT_EQ(result.Expectations, 8u);
    EXPECT_EQ(result.Failed_Expectations, 5u);
    EXPECT_EQ(sim::Exit_Code(result), 1);
    std::vector<std::string> failed;
    for (const sim::Event& e : Of_Type("expectation"))
        if (Field(e, "met") == "false")
            failed.push_back(e.Text);
    EXPECT_THAT(failed, ElementsAre("test.scenario:14: expectation FAILED\n"
                                    "expected: 'c2' removed\n"
                                    "seen:     'c2' stayed (on 'o', which is the opposing team's)",
                                    "test.scenario:15: expectation FAILED\n"
                                    "expected: 'c1' stays\n"
                                    "seen:     'c1' removed by own-harvester (on 'h', the owner's "
                                    "team's harvester (CnC_Nod_Harvester))",
                                    HasSubstr("test.scenario:16: expectation FAILED\n"
                                              "expected: 'c1' removed by RemoteC4Limit\n"),
                                    "test.scenario:18: expectation FAILED\n"
                                    "expected: the page \"ppage 5 general\"\n"
                                    "seen:     1 page\n"
                                    "  \"ppage 5 general\"",
                                    HasSubstr("test.scenario:19: expectation FAILED\n"
                                              "expected: 2 pages\n"
                                              "seen:     1 page")));
    // The summary counts the met ones out of all: 8 - 5 = 3.
    EXPECT_THAT(Of_Type("summary").at(0).Text, HasSubstr("3 of 8 expectations met"));
}

// No wait follows the charge, yet it is judged at 86400: the match is not cut off at the
// scenario's last line but runs until every charge is judged, and only then are expectations
// checked.
TEST_F(MatchTest, after_the_last_step_the_clock_runs_on_until_every_charge_is_judged) {
    ASSERT_TRUE(Play("ini [General]\nini ActivationWaitTime=86400\n"
                     "player rex id 5 team 0\ncharge c rex remote on nothing\n"
                     "expect stays c\n")
                    .Played);
    EXPECT_EQ(Of_Type("judged").at(0).Time, 86400);
    EXPECT_EQ(Field(Of_Type("expectation").at(0), "met"), "true");
}

// The scenario asks for ActivationWaitTime 9 and section Hourglass; the command line file gives 5
// in [General] and 3 in [Field].
TEST_F(MatchTest, the_settings_file_and_section_of_the_command_line_win_over_the_scenarios) {
    const std::string path = testing::TempDir() + "tarnwick-sim-test.ini";
    std::ofstream(path) << "[General]\nActivationWaitTime=5\n[Field]\nActivationWaitTime=3\n";
    sim::MatchOptions options;
    options.Settings_File = path;
    options.Has_Section = true;
    options.Section = "field";
    ASSERT_TRUE(Play("ini [General]\nini ActivationWaitTime=9\nsection Hourglass\n"
                     "player rex id 5 team 0\ncharge c rex remote on nothing\n",
                     options)
                    .Played);
    // Judged at 3: the command line file and its [Field] section replaced both the scenario's ini
    // lines and its section, and the section given as "field" matched [Field] despite the letter
    // case.
    EXPECT_EQ(Of_Type("judged").at(0).Time, 3);
    // The settings event repeats the section as the command line spelled it, lower case.
    EXPECT_THAT(Of_Type("settings").at(0).Text, HasSubstr("override section [field]"));
    // The temporary file is removed before the second half, which points the options at a path
    // that does not exist.
    std::remove(path.c_str());

    options.Settings_File = "no/such.ini";
    // A settings file that cannot be read stops the match before it is played, and Exit_Code maps
    // that to 2.
    const sim::MatchResult missing = Play("player rex id 5 team 0\n", options);
    EXPECT_FALSE(missing.Played);
    EXPECT_EQ(sim::Exit_Code(missing), 2);
    EXPECT_THAT(missing.Error, HasSubstr("no/such.ini: cannot be read"));
}

// A scenario with no expect lines still exits 0, but gets exactly one note saying nothing was
// checked, and the summary remains the last event.
TEST_F(MatchTest, a_scenario_without_expectations_is_played_and_says_nothing_was_checked) {
    const sim::MatchResult result =
        Play("player rex id 5 team 0\ncharge c rex remote on nothing\n");
    EXPECT_EQ(sim::Exit_Code(result), 0);
    ASSERT_EQ(Of_Type("note").size(), 1u);
    EXPECT_EQ(Of_Type("note")[0].Text,
              "note: test.scenario has no expectations: the match was played, but nothing was "
              "checked (add `expect` lines)");
    EXPECT_EQ(events_.back().Type, "summary");

    // The same match with one expectation produces no note at all.
    Play("player rex id 5 team 0\ncharge c rex remote on nothing\nexpect stays c\n");
    EXPECT_THAT(Of_Type("note"), testing::IsEmpty());
}

// Every event goes through Print_Json to one stream, and each output line must hold a single JSON
// object.
TEST_F(MatchTest, json_lines_carry_one_event_each) {
    std::istringstream in("player rex id 5 team 0\ncharge c rex remote on nothing\n");
    ASSERT_TRUE(sim::Parse_Scenario(in, "j.scenario", scenario_).empty());
    std::ostringstream out;
    sim::Play_Match(scenario_, *plugin_, {}, [&](const sim::Event& e) { sim::Print_Json(out, e); });
    std::vector<std::string> types;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line.front(), '{');
        ASSERT_EQ(line.back(), '}');
        // The text before the first comma is the event's type member, which relies on "event"
        // being the first member written.
        types.push_back(line.substr(0, line.find(',')));
    }
    EXPECT_THAT(types, testing::Contains("{\"event\":\"judged\""));
    EXPECT_EQ(types.back(), "{\"event\":\"summary\"");
    EXPECT_THAT(out.str(), HasSubstr("\"charge\":\"c\",\"removed\":false"));
}

// Both errors are reported, one per bad line, so parsing goes on past the first error; nothing
// reaches out and the exit code is 2.
TEST(PlayCommand, a_scenario_with_errors_is_not_played_and_each_error_names_its_line) {
    const std::string path = testing::TempDir() + "tarnwick-sim-bad.scenario";
    std::ofstream(path) << "player rex id 5 team 0\nvehicle tank team 0 seats 2\n"
                           "board rex tank seat 3\ncharge c rex remote on bunker\n";
    const auto plugin = harness::In_Process_Source();
    std::ostringstream out, err;
    EXPECT_EQ(sim::Play_Command(path, *plugin, {}, false, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(),
                HasSubstr(path + ":3: vehicle 'tank' has 2 seats, so there is no seat 3"));
    EXPECT_THAT(err.str(), HasSubstr(path + ":4: no thing named 'bunker'"));
    EXPECT_THAT(err.str(), HasSubstr("2 errors: not played"));
    std::remove(path.c_str());
}

// With JSON on, scenario errors go to out as error events and err stays empty: one event per bad
// line, with its path and line in "at", then one for the whole file without a line number.
TEST(PlayCommand, scenario_errors_as_json_are_error_events_on_the_output) {
    const std::string path = testing::TempDir() + "tarnwick-sim-bad-json.scenario";
    std::ofstream(path) << "player rex id 5 team 0\nfly away\n";
    const auto plugin = harness::In_Process_Source();
    std::ostringstream out, err;
    EXPECT_EQ(sim::Play_Command(path, *plugin, {}, true, out, err), 2);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "{\"event\":\"error\",\"at\":\"" + path +
                             ":2\",\"error\":\"unknown word 'fly' (a line starts with player, "
                             "vehicle, harvester, object, board, leave, charge, at, wait, expect, "
                             "settings, ini or section)\",\"text\":\"" +
                             path +
                             ":2: unknown word 'fly' (a line starts with player, vehicle, "
                             "harvester, object, board, leave, charge, at, wait, expect, settings, "
                             "ini or section)\"}\n"
                             "{\"event\":\"error\",\"at\":\"" +
                             path + "\",\"error\":\"1 error: not played\",\"text\":\"" + path +
                             ": 1 error: not played\"}\n");
    std::remove(path.c_str());
}

// Each row is a file that cannot be a scenario; each is refused by a message starting with its
// path, with nothing on out and exit 2.
TEST(PlayCommand, a_folder_a_device_an_empty_file_or_one_not_text_is_refused_with_exit_2) {
    const std::string dir = testing::TempDir() + "tarnwick-sim-refused/";
    std::filesystem::create_directories(dir + "a.scenario");
    std::ofstream(dir + "empty.scenario");
    // Only a comment, an empty line and a line of spaces: it is not empty, yet holds no statement,
    // and is refused with its own message.
    std::ofstream(dir + "comments.scenario") << "# only a comment\n\n   \n";
    // The length 14 is needed because the literal holds NUL bytes: 2 bytes of byte order mark plus
    // 6 letters of 2 bytes each; without it the string would end at the first NUL.
    std::ofstream(dir + "unicode.scenario", std::ios::binary)
        << std::string("\xff\xfep\0l\0a\0y\0e\0r\0", 14);
    struct Row {
        std::string Path;
        const char* Error;
    };
    for (const Row& row :
         {Row{dir + "a.scenario", ": is a folder, not a scenario file\n"},
          Row{"/dev/null", ": is a device, not a scenario file\n"},
          Row{dir + "empty.scenario", ": is empty: nothing to play\n"},
          Row{dir + "comments.scenario", ": holds no statement, only blank lines and comments"},
          Row{dir + "unicode.scenario",
              ": is UTF-16 LE, not a scenario file: a scenario is plain text, "
              "saved as ANSI or UTF-8\n"}}) {
        SCOPED_TRACE(row.Path);
        // A fresh plugin source for each row, so no row depends on another having loaded it.
        const auto plugin = harness::In_Process_Source();
        std::ostringstream out, err;
        EXPECT_EQ(sim::Play_Command(row.Path, *plugin, {}, false, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_THAT(err.str(), testing::StartsWith(row.Path + row.Error));
    }
    // Removes the folder and every file made for the rows.
    std::filesystem::remove_all(dir);
}

// The file begins with a UTF-8 byte order mark; it must not be read as part of the first word, or
// player would be an unknown word and the match would not run.
TEST(PlayCommand, a_scenario_with_a_utf8_byte_order_mark_is_played) {
    const std::string path = testing::TempDir() + "tarnwick-sim-mark.scenario";
    std::ofstream(path) << "\xef\xbb\xbfplayer rex id 5 team 0\ncharge c rex remote on nothing\n"
                           "expect stays c\n";
    const auto plugin = harness::In_Process_Source();
    std::ostringstream out, err;
    EXPECT_EQ(sim::Play_Command(path, *plugin, {}, false, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("1 of 1 expectations met"));
    std::remove(path.c_str());
}

// --version prints the program name and the plugin version from the build.
TEST(PlayCommand, the_version_and_the_checks_json_come_from_the_command_line) {
    {
        const char* args[] = {"tarnwick-sim", "--version"};
        std::ostringstream out, err;
        EXPECT_EQ(sim::Main(2, args, out, err), 0);
        EXPECT_EQ(out.str(), std::string("tarnwick-sim ") + TARNWICK_PLUGIN_VERSION + "\n");
    }
    const std::string path = testing::TempDir() + "tarnwick-sim-json.ini";
    // TimedC4Limit=two is not an integer: check reads it as 0, marks the file as not read as
    // meant, and exits 1.
    std::ofstream(path) << "[General]\nTimedC4Limit=two\n";
    const char* args[] = {"tarnwick-sim", "check", path.c_str(), "--json"};
    std::ostringstream out, err;
    EXPECT_EQ(sim::Main(4, args, out, err), 1);
    EXPECT_THAT(out.str(), testing::StartsWith("{\"file\":\"" + path +
                                               "\",\"encoding\":\"ANSI or "
                                               "UTF-8\",\"read_as_meant\":false,\"section\":null"));
    EXPECT_THAT(out.str(), HasSubstr("{\"key\":\"TimedC4Limit\",\"kind\":\"integer\",\"value\":0,"
                                     "\"source\":\"General\",\"line\":2}"));
    EXPECT_THAT(out.str(), HasSubstr("{\"key\":\"PPAGE_Message\",\"kind\":\"text\",\"value\":"
                                     "\"null\",\"source\":\"default\",\"line\":0,\"characters\":4,"
                                     "\"bytes\":4}"));
    EXPECT_THAT(out.str(), testing::EndsWith("\"errors\":1,\"warnings\":5,\"notes\":1}\n"));
    std::remove(path.c_str());
}

// The first folder name is valid UTF-8 and the second is not; both must work.
TEST(PlayCommand, a_scenario_in_a_folder_with_a_non_ascii_name_finds_its_settings_file) {
    // The path goes to every open call as the command line gave it: as bytes, whether
    // they are UTF-8 or not.
    for (const char* name : {"J\xc3\xb6rg dir", "J\xf6rg dir"}) {
        SCOPED_TRACE(name);
        const std::string folder = testing::TempDir() + name;
        std::filesystem::create_directories(folder + "/scenarios");
        std::ofstream(folder + "/tarnwick.ini") << "[General]\nActivationWaitTime=3\n";
        const std::string path = folder + "/scenarios/wait.scenario";
        // The settings path is relative to the scenario's own folder, not to the working
        // directory, which is why the output names folder/tarnwick.ini.
        std::ofstream(path) << "settings ../tarnwick.ini\nplayer rex id 5 team 0\n"
                               "charge c rex remote on nothing\nexpect stays c\n";
        const auto plugin = harness::In_Process_Source();
        std::ostringstream out, err;
        EXPECT_EQ(sim::Play_Command(path, *plugin, {}, false, out, err), 0) << err.str();
        EXPECT_THAT(out.str(), HasSubstr("settings: " + folder + "/tarnwick.ini"));
        // ActivationWaitTime 3 shows the file found through the non-ASCII folder was the one read.
        EXPECT_THAT(out.str(), HasSubstr("ActivationWaitTime 3"));
        std::filesystem::remove_all(folder);
    }
}

// Each row is a command line Main rejects; all exit 2 and name the problem on err, and no command
// at all prints the usage.
TEST(PlayCommand, bad_arguments_get_the_usage_and_exit_2) {
    struct Row {
        std::vector<const char*> Args;
        const char* Message;
    };
    for (const Row& row :
         {Row{{"tarnwick-sim"}, "usage:"}, Row{{"tarnwick-sim", "fly"}, "unknown command 'fly'"},
          Row{{"tarnwick-sim", "play"}, "play needs a scenario"},
          Row{{"tarnwick-sim", "play", "a", "--ini"}, "--ini needs a value"},
          Row{{"tarnwick-sim", "check", "a", "--ini", "b"}, "unexpected '--ini'"}}) {
        SCOPED_TRACE(row.Message);
        std::ostringstream out, err;
        // Main takes argc and argv, so the vector's size and data stand in for them.
        EXPECT_EQ(sim::Main(static_cast<int>(row.Args.size()), row.Args.data(), out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr(row.Message));
    }
}

// The file carries one export, and then its export directory's name count is overwritten with
// 0xffffffff; Main must refuse the image with the count it read, 4294967295, and exit 2 instead of
// playing.
TEST(PlayCommand, a_dll_that_lies_about_its_exports_is_refused_with_the_reason_and_exit_2) {
    const std::string scenario = testing::TempDir() + "tarnwick-sim-hostile.scenario";
    const std::string dll = testing::TempDir() + "tarnwick-sim-hostile.dll";
    std::ofstream(scenario) << "player rex id 5 team 0\ncharge c rex remote on nothing\n";
    PeFile file;
    file.Put_Exports(0x1000, {"SSGM_Plugin_Load"});
    file.Put32(0x1000 + PeFile::Export_Name_Count, 0xffffffff);
    file.Write(dll);
    const char* args[] = {"tarnwick-sim", "play", scenario.c_str(), "--dll", dll.c_str()};
    std::ostringstream out, err;
    EXPECT_EQ(sim::Main(5, args, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("cannot play: " + dll +
                                     ": export directory claims 4294967295 names; the image "
                                     "holds at most "));
    std::remove(scenario.c_str());
    std::remove(dll.c_str());
}

namespace {

// A plugin that refuses the server's command table, and tells whether it was unloaded.
bool refusing_plugin_unloaded = false;

// Load fills exports_ with lambdas that load and check versions successfully but refuse the
// command table; Unload does nothing, so the only sign of the plugin being unloaded is its own
// Plugin_Unload export.
class RefusingSource : public harness::PluginSource {
  public:
    bool Load(std::string&) override {
        exports_.Create_Script = [](const char*) -> ScriptClass* { return nullptr; };
        exports_.Check_Version = [](uint32_t, void*) { return true; };
        exports_.Plugin_Load = [](void*, PluginHostSettings*, PluginHostContext*, uint32_t, void*) {
        };
        // The lambdas capture nothing, so the unload is recorded in the namespace-scope flag.
        exports_.Plugin_Unload = [] { refusing_plugin_unloaded = true; };
        exports_.Set_Request_Destroy_Func = [](Request_Destroy_Fn) {};
        // Returning false is the refusal the test below expects Play_Match to act on.
        exports_.Set_Script_Commands = [](ScriptCommands*) { return false; };
        return true;
    }
    void Unload() override {}
    std::string Description() const override { return "a refusing plugin"; }
};

} // namespace

// When the plugin refuses the command table the match stops before any charge is placed, the
// plugin's unload export is still called, and the last event is an error.
TEST(PlayMatch, a_plugin_that_refuses_the_command_table_is_unloaded_and_nothing_is_played) {
    sim::Scenario scenario;
    std::istringstream in("player rex id 5 team 0\ncharge c rex remote on nothing\n");
    ASSERT_TRUE(sim::Parse_Scenario(in, "r.scenario", scenario).empty());
    RefusingSource plugin;
    // The flag is global and outlives a test, so it is reset before the match.
    refusing_plugin_unloaded = false;
    std::vector<std::string> types;
    const sim::MatchResult result = sim::Play_Match(
        scenario, plugin, {}, [&](const sim::Event& e) { types.push_back(e.Type); });
    EXPECT_FALSE(result.Played);
    EXPECT_EQ(sim::Exit_Code(result), 2);
    EXPECT_EQ(result.Error, "the plugin refused the server's command table");
    EXPECT_TRUE(refusing_plugin_unloaded);
    EXPECT_EQ(types.back(), "error");
    // No placed event proves that no step of the scenario was played.
    EXPECT_THAT(types, testing::Not(testing::Contains("placed")));
}

// What the program says about its command line: usage on request, a hint for a path
// with a blank that was not quoted, and a settings file handed to `play`.
#include "harness/plugin_source.h"
#include "sim/program/arguments.h"
#include "sim/program/commands.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// Runs the program's entry point on a command line as a user would type it and hands back the exit
// code, with everything written to standard output and standard error captured in the two strings.
int Run_Program(std::vector<const char*> args, std::string& out, std::string& err) {
    // The vector is taken by value, so putting the program name in front as argv[0] leaves the
    // caller's rows untouched; {"check", "--help"} becomes an argc of 3.
    args.insert(args.begin(), "tarnwick-sim");
    std::ostringstream o, e;
    const int code = sim::Main(static_cast<int>(args.size()), args.data(), o, e);
    out = o.str();
    err = e.str();
    return code;
}

} // namespace

// The help word must work alone, after a command, and after a command's file argument. Every form
// exits 0, prints the usage to standard output and writes nothing to standard error.
TEST(Arguments, help_in_any_form_prints_the_usage_and_exits_0) {
    for (const std::vector<const char*>& args : {std::vector<const char*>{"/?"},
                                                 {"check", "--help"},
                                                 {"check", "/?"},
                                                 {"check", "tarnwick.ini", "-h"},
                                                 {"play", "/?"},
                                                 {"rules", "/?"}}) {
        // The first and last arguments are enough to tell the rows apart in a failure message.
        SCOPED_TRACE(std::string(args[0]) + " " + args.back());
        std::string out, err;
        EXPECT_EQ(Run_Program(args, out, err), 0);
        EXPECT_THAT(out, HasSubstr("usage:"));
        EXPECT_EQ(err, "");
    }
}

// Each row splits a path or name at its blank into two arguments. The program must exit 2, name
// the stray second half, and offer both halves joined by one blank inside double quotes. After the
// first row only the message's tail is compared, and the last row shows that a bare word gets the
// plain message.
TEST(Arguments, the_rest_of_a_path_with_a_blank_gets_the_hint_to_quote_the_whole_path) {
    struct Row {
        std::vector<const char*> Args;
        const char* Message;
    };
    for (const Row& row : {
             Row{{"check", "C:\\My", "Server\\tarnwick.ini"},
                 "tarnwick-sim: unexpected 'Server\\tarnwick.ini' for check (is it the rest of a "
                 "path or name with a blank in it? Put all of it in double quotes: \"C:\\My "
                 "Server\\tarnwick.ini\")\n"},
             Row{{"play", "/srv/my", "match.scenario", "--json"}, "\"/srv/my match.scenario\")\n"},
             Row{{"rules", "--ini", "C:\\My", "Server\\tarnwick.ini"},
                 "Put all of it in double quotes: \"C:\\My Server\\tarnwick.ini\")\n"},
             Row{{"check", "tarnwick.ini", "--section", "C&C", "Field.mix"},
                 "Put all of it in double quotes: \"C&C Field.mix\")\n"},
             // A word that is no path or file name gets no hint.
             Row{{"check", "tarnwick.ini", "Field"}, "unexpected 'Field' for check\n"},
         }) {
        SCOPED_TRACE(row.Message);
        std::string out, err;
        EXPECT_EQ(Run_Program(row.Args, out, err), 2);
        // A substring match is enough, because the full message is checked once in the first row.
        EXPECT_THAT(err, HasSubstr(row.Message));
    }
}

TEST(PlayCommand, a_settings_file_is_named_as_one_with_the_command_that_reads_it) {
    // The temporary file's name has a blank in it, so the suggested check command must show the
    // path in double quotes.
    const std::string ini = testing::TempDir() + "my tarnwick.ini";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Play_Command opens it.
    std::ofstream(ini) << "; settings\n[General]\nTimedC4Limit=2\nRemoteC4Limit=1\n"
                          "PPAGE_Message=Stop it\n[C&C_Field.mix]\nRemoteC4Limit=2\n";
    const auto plugin = harness::In_Process_Source();
    std::ostringstream out, err;
    // The empty braces leave the match options at their defaults, and false asks for text rather
    // than JSON. Exit 2 means nothing was played.
    EXPECT_EQ(sim::Play_Command(ini, *plugin, {}, false, out, err), 2);
    EXPECT_EQ(out.str(), "");
    // Two lines are expected: the diagnosis, naming both check and --ini, and then the summary
    // that counts it as one error.
    EXPECT_EQ(err.str(), ini +
                             ": is a settings file (sections and their keys), not a scenario: "
                             "`tarnwick-sim check \"" +
                             ini + "\"` reads it, and `--ini FILE` plays a scenario with it\n" +
                             ini + ": 1 error: not played\n");

    // As JSON: the same two error events.
    std::ostringstream json, none;
    // In JSON mode the events are checked on the first stream only.
    EXPECT_EQ(sim::Play_Command(ini, *plugin, {}, true, json, none), 2);
    EXPECT_THAT(json.str(), HasSubstr("is a settings file (sections and their keys)"));
    EXPECT_THAT(json.str(), HasSubstr("1 error: not played"));

    // A scenario with a mistake stays a scenario, its errors told line by line.
    const std::string scenario = testing::TempDir() + "mistaken.scenario";
    std::ofstream(scenario) << "ini [General]\nini TimedC4Limit=2\nplayer rex id 5 team 0\n"
                               "chrage c rex remote on nothing\n";
    std::ostringstream scenario_out, scenario_err;
    // A scenario is still parsed as a scenario even when one of its words is unknown.
    EXPECT_EQ(sim::Play_Command(scenario, *plugin, {}, false, scenario_out, scenario_err), 2);
    // The error gives the line number between colons, so ":4:" points at the fourth line of the
    // file.
    EXPECT_THAT(scenario_err.str(), HasSubstr(":4: unknown word 'chrage'"));
    std::remove(ini.c_str());
    std::remove(scenario.c_str());
}

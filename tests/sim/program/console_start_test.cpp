// tarnwick-sim.exe started by a double-click: the usage, how to run it from a Command
// Prompt, and a wait for Enter so the window stays open; any other start goes on as usual.
#include "sim/program/console_start.h"

#include <gmock/gmock.h>

#include <sstream>

using ::testing::HasSubstr;

TEST(ConsoleStart, only_a_start_without_arguments_in_a_console_of_its_own_is_a_double_click) {
    struct Row {
        int Argc;
        size_t Console_Processes;
        bool Double_Click;
    };
    // 0: no console, or not Windows; 2 or more: a console shared with the shell that ran it.
    for (const Row& row : {Row{1, 1, true}, Row{1, 0, false}, Row{1, 2, false}, Row{2, 1, false},
                           Row{3, 2, false}}) {
        SCOPED_TRACE(std::to_string(row.Argc) + " " + std::to_string(row.Console_Processes));
        EXPECT_EQ(sim::Started_By_Double_Click(row.Argc, row.Console_Processes), row.Double_Click);
    }
}

TEST(ConsoleStart, a_double_click_shows_the_usage_and_how_to_open_a_console_and_waits_for_enter) {
    for (const char* input : {"\nmore\n", ""}) {
        SCOPED_TRACE(input);
        std::istringstream in(input);
        std::ostringstream out;
        EXPECT_EQ(sim::Double_Click_Start(out, in), 0);
        EXPECT_THAT(out.str(), testing::StartsWith("usage:\n"));
        EXPECT_THAT(out.str(), HasSubstr("tarnwick-sim is a console tool: run it from a Command "
                                         "Prompt."));
        EXPECT_THAT(out.str(), HasSubstr("type cmd and press Enter"));
        EXPECT_THAT(out.str(), testing::EndsWith("Press Enter to close this window.\n"));
        // One line is read: the Enter, and nothing after it.
        std::string rest;
        std::getline(in, rest);
        EXPECT_EQ(rest, *input ? "more" : "");
    }
}

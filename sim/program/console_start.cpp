/*
 * Tells a double-click start from a start on a command line. For a double-click, it prints the
 * usage and how to reach a Command Prompt, then holds the window open until Enter.
 */
#include "sim/program/console_start.h"

#include "sim/program/commands.h"

#include <string>

namespace sim {

bool Started_By_Double_Click(int argc, size_t console_processes) {
    // argc of 1 or less means no arguments. A count of exactly 1 means no shell shares the
    // console.
    return argc <= 1 && console_processes == 1;
}

int Double_Click_Start(std::ostream& out, std::istream& in) {
    Print_Usage(out);
    out << "\n"
           "tarnwick-sim is a console tool: run it from a Command Prompt. To open one in this\n"
           "folder, click the address bar of its Explorer window, type cmd and press Enter;\n"
           "then type for example:\n"
           "  tarnwick-sim check examples\\tarnwick.ini\n"
           "  tarnwick-sim play examples\\scenarios\\showcase.scenario\n"
           "\n"
           "Press Enter to close this window.\n";
    out.flush();
    std::string line;
    // getline also returns at the end of input, so a closed stdin does not hang here.
    std::getline(in, line);
    return 0;
}

} // namespace sim

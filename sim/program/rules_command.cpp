/*
 * Runs `tarnwick-sim rules`. Rules_Main parses the options, loads the plugin from the chosen DLL,
 * and calls Rules_Command. Rules_Command makes sure the HTML file can be opened, builds the rules
 * table by playing matches on the plugin, prints it as text, and writes the page when asked.
 */
#include "sim/program/rules_command.h"

#include "sim/program/arguments.h"
#include "sim/rules/rules_printing.h"
#include "sim/rules/rules_table.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

constexpr char Usage[] =
    "usage: tarnwick-sim rules [--ini FILE] [--section NAME] [--html FILE] [--dll FILE]\n"
    "      the rules as the real Tarnwick.dll applies them under these settings, as a table\n";

} // namespace

int Rules_Command(harness::PluginSource& plugin, const MatchOptions& options,
                  const std::string& html_file, std::ostream& out, std::ostream& err) {
    // The page's file is opened before any match is played: a table at a high limit takes
    // minutes, and a folder that is not there should not be found out after them.
    std::ofstream file;
    // Reports the errno of the failed open or write and gives exit code 2. It is used both before
    // and after the matches.
    const auto cannot_write = [&] {
        err << "tarnwick-sim: " << html_file << ": cannot be written (" << std::strerror(errno)
            << ")\n";
        return 2;
    };
    if (!html_file.empty()) {
        // Binary mode writes the page's "\n" unchanged on Windows.
        file.open(html_file, std::ios::binary);
        if (!file)
            return cannot_write();
    }
    RulesTable table;
    std::string error;
    // A table that could not be built prints nothing; the opened HTML file is left as created.
    if (!Build_Rules_Table(plugin, options, table, error)) {
        err << "cannot play: " << error << "\n";
        return 2;
    }
    Print_Rules_Text(out, table);
    if (!html_file.empty()) {
        // The whole page is built in memory, then written and flushed. A failed write shows in the
        // stream's state only after the flush.
        std::ostringstream page;
        Print_Rules_Html(page, table);
        if (!(file << page.str()) || !file.flush())
            return cannot_write();
        out << "the same table as a web page: " << html_file << "\n";
    }
    // The table is printed either way, but plugin problems turn the exit code into 1.
    return table.Problems.empty() ? 0 : 1;
}

int Rules_Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    MatchOptions options;
    std::string html_file, dll = harness::Default_Dll_Path();
    // Help is looked for in every argument before any is parsed, so it wins even when a bad
    // argument comes before it.
    for (size_t i = 1; i < args.size(); ++i) {
        if (Asks_For_Help(args[i])) {
            out << Usage;
            return 0;
        }
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--ini" || a == "--section" || a == "--html" || a == "--dll";
        // The command takes no files, only the four options, each followed by a value.
        if (!takes_value) {
            err << Unexpected_Argument(args, i) << Usage;
            return 2;
        }
        if (i + 1 == args.size()) {
            err << "tarnwick-sim: " << a << " needs a value\n";
            return 2;
        }
        const std::string& value = args[++i];
        if (a == "--ini") {
            options.Settings_File = value;
        } else if (a == "--section") {
            options.Has_Section = true;
            options.Section = value;
        } else if (a == "--html") {
            html_file = value;
        } else {
            // The only option left here is `--dll`, made absolute so the path works from the
            // matches' own working folder.
            dll = Dll_Argument(value);
        }
    }
    std::unique_ptr<harness::PluginSource> plugin = harness::Dll_Source(dll);
    return Rules_Command(*plugin, options, html_file, out, err);
}

} // namespace sim

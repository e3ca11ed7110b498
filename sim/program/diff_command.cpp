/*
 * Runs `tarnwick-sim diff`. Diff_Main takes exactly two files and the options, loads the plugin
 * from the chosen DLL, and passes everything to Diff_Command. Diff_Command compares the files
 * through Diff_Settings and prints the result as lines or as JSON. The exit code is 0 when players
 * see no change, 1 when they see one, and 2 for bad arguments or a comparison that could not be
 * made.
 */
#include "sim/program/diff_command.h"

#include "sim/diff/diff_report.h"
#include "sim/diff/settings_diff.h"
#include "sim/program/arguments.h"
#include "sim/text/text_encoding.h"
#include "sim/text/timeline.h"

namespace sim {

namespace {

constexpr char Usage[] =
    "usage: tarnwick-sim diff OLD NEW [--section NAME] [--dll FILE] [--json]\n"
    "      what deploying the settings file NEW in place of OLD changes for the players:\n"
    "      the keys whose values change, and every cell of the rules table that changes,\n"
    "      both tables played on the real Tarnwick.dll\n";

} // namespace

int Diff_Command(harness::PluginSource& plugin, const std::string& old_file,
                 const std::string& new_file, bool has_section, const std::string& section,
                 bool json, std::ostream& out, std::ostream& err) {
    SettingsDiff diff;
    std::string error;
    if (!Diff_Settings(plugin, old_file, new_file, has_section, section, diff, error)) {
        // With `--json`, a failure is written as a small JSON object on `out` and also as text on
        // `err`.
        if (json)
            out << "{\"error\":" << Json_Quoted(error) << "}\n";
        err << "tarnwick-sim: cannot compare: " << Printable(error) << "\n";
        return 2;
    }
    if (json)
        Print_Diff_Json(out, diff);
    else
        Print_Diff_Text(out, diff);
    // The report is printed before this check, so the "plugin:" lines the message refers to are
    // already out when it appears.
    if (!diff.Old_Table.Problems.empty() || !diff.New_Table.Problems.empty()) {
        err << "tarnwick-sim: the plugin did something besides judging charges while the "
               "tables were played (the lines \"plugin:\" say what): the two cannot be "
               "compared\n";
        return 2;
    }
    // This code is reached only when both tables played without problems.
    return diff.Seen_By_Players() ? 1 : 0;
}

int Diff_Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    // The DLL defaults to the same path `play` uses; `--dll` replaces it with an absolute path.
    std::string section, dll = harness::Default_Dll_Path();
    bool has_section = false, json = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--section" || a == "--dll") {
            if (i + 1 == args.size()) {
                err << "tarnwick-sim: " << a << " needs a value\n";
                return 2;
            }
            const std::string& value = args[++i];
            if (a == "--section") {
                has_section = true;
                section = value;
            } else {
                dll = Dll_Argument(value);
            }
        } else if (Asks_For_Help(a)) {
            // Help is noticed in argument order. An earlier bad argument, such as a third file,
            // returns 2 before help is reached.
            out << Usage;
            return 0;
        } else if (a == "--json") {
            json = true;
        } else if (a.rfind("--", 0) != 0 && files.size() < 2) {
            // The first file is OLD and the second NEW. Any third file is reported as unexpected.
            files.push_back(a);
        } else {
            err << Unexpected_Argument(args, i) << Usage;
            return 2;
        }
    }
    // Fewer than two files is an error even when options were given, and nothing is loaded.
    if (files.size() < 2) {
        err << "tarnwick-sim: diff needs two settings files, the one in use and the edited one\n"
            << Usage;
        return 2;
    }
    std::unique_ptr<harness::PluginSource> plugin = harness::Dll_Source(dll);
    return Diff_Command(*plugin, files[0], files[1], has_section, section, json, out, err);
}

} // namespace sim

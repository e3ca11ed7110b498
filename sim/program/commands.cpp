/*
 * Reads the tarnwick-sim command line and sends it to a command. `rules` and `diff` parse their
 * own arguments; `play` and `check` are parsed here into one file, a MatchOptions and a JSON flag.
 * `check` reads a settings file's bytes and prints its report. `play` reads a scenario, then
 * either reports its errors or plays the match on a plugin loaded from a DLL, printing each event
 * as it comes. Exit code 2 means the command could not run at all.
 */
#include "sim/program/commands.h"

#include "sim/check/check_report.h"
#include "sim/check/settings_check.h"
#include "sim/program/arguments.h"
#include "sim/program/diff_command.h"
#include "sim/program/rules_command.h"
#include "sim/text/names.h"
#include "sim/text/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sim {

namespace {

// The same text serves `--help`, Print_Usage, and the usage that follows an argument error.
constexpr char Usage[] =
    "usage:\n"
    "  tarnwick-sim play SCENARIO [--ini FILE] [--section NAME] [--dll FILE] [--json]\n"
    "      plays a match on the real Tarnwick.dll and prints its timeline\n"
    "  tarnwick-sim check FILE [--section NAME] [--json]\n"
    "      shows the settings the plugin will use from a tarnwick.ini\n"
    "  tarnwick-sim rules [--ini FILE] [--section NAME] [--html FILE] [--dll FILE]\n"
    "      the rules as the real Tarnwick.dll applies them under these settings, as a table\n"
    "  tarnwick-sim diff OLD NEW [--section NAME] [--dll FILE] [--json]\n"
    "      what an edited tarnwick.ini changes for the players, played on the real DLL\n"
    "  tarnwick-sim --version\n";

} // namespace

void Print_Usage(std::ostream& out) {
    out << Usage;
}

int Check_Command(const std::string& path, bool has_section, const std::string& section, bool json,
                  std::ostream& out) {
    std::string bytes, error;
    // An unreadable file exits with 1, the same code as a file with errors, not 2.
    if (!Read_Settings_Bytes(path, bytes, error)) {
        if (json)
            Print_Check_Failure_Json(out, path, error);
        else
            out << "error: " << Printable(error) << "\n";
        return 1;
    }
    const SettingsReport report = Check_Settings_Bytes(bytes, section, SettingsReading::As_Meant);
    if (json)
        Print_Check_Json(out, path, has_section, report);
    else
        Print_Check_Text(out, path, has_section, report);
    // Warnings alone leave the exit code at 0; one finding of error severity is enough for 1.
    return report.Count(Severity::Error) ? 1 : 0;
}

int Exit_Code(const MatchResult& result) {
    // A match that was not played gives 2, whatever counts of failures the result also holds.
    if (!result.Played)
        return 2;
    return result.Failed_Expectations || result.Health_Problems ? 1 : 0;
}

int Play_Command(const std::string& scenario_path, harness::PluginSource& plugin,
                 const MatchOptions& options, bool json, std::ostream& out, std::ostream& err) {
    Scenario scenario;
    const std::vector<ScenarioError> errors = Read_Scenario(scenario_path, scenario);
    // A scenario with errors is never played; every path through this block returns 2.
    if (!errors.empty()) {
        // As JSON each error is an event of its own, on the same stream as a match's.
        const auto report = [&](const std::string& at, const std::string& text) {
            if (json)
                Print_Json(out, {"error",
                                 -1,
                                 at + ": " + text,
                                 {Text_Field("at", at), Text_Field("error", text)}});
            else
                err << Printable(at + ": " + text) << "\n";
        };
        // A settings file handed over in its place is named as one, and not reported on
        // line by line as a scenario full of unknown words.
        std::string bytes, unread;
        // The settings-file guess is tried only when there is more than one error. A single error,
        // an unreadable file, or bytes that do not look like settings all fall through to the
        // reports line by line.
        if (errors.size() > 1 && Read_Settings_Bytes(scenario_path, bytes, unread) &&
            Looks_Like_Settings(bytes)) {
            report(scenario_path, "is a settings file (sections and their keys), not a scenario: "
                                  "`tarnwick-sim check " +
                                      Quoted_Argument(scenario_path) +
                                      "` reads it, and `--ini FILE` plays a scenario with it");
            // Ends with a count line, like the line-by-line path below, so both endings read
            // alike.
            report(scenario_path, "1 error: not played");
            return 2;
        }
        for (const ScenarioError& e : errors)
            report(To_String(e.At), e.Text);
        // The closing line carries the error count, with the singular or plural word chosen by
        // Counted.
        report(scenario_path, Counted(errors.size(), "error", "errors") + ": not played");
        return 2;
    }
    // The callback runs once per event while the match plays. In text mode, "error" events go to
    // `err` and the rest to `out`.
    const MatchResult result = Play_Match(scenario, plugin, options, [&](const Event& event) {
        if (json)
            Print_Json(out, event);
        else
            Print_Text(event.Type == "error" ? err : out, event);
        // `out` is flushed after every event, so the timeline shows as the match runs and stays in
        // order with what goes to `err`.
        out.flush();
    });
    return Exit_Code(result);
}

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // The program's name is dropped: args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    // `--version` counts only when it stands alone; followed by anything else, it reaches the
    // unknown-command branch.
    if (args.size() == 1 && args[0] == "--version") {
        out << "tarnwick-sim " << TARNWICK_PLUGIN_VERSION << "\n";
        return 0;
    }
    // With no arguments, the usage goes to `err` and the exit code is 2. An explicit call for help
    // prints it to `out` and exits with 0.
    if (args.empty() || Asks_For_Help(args[0]) || args[0] == "help") {
        (args.empty() ? err : out) << Usage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    // A call for help anywhere after `play` or `check` wins over every other argument. `rules` and
    // `diff` look for help themselves and show their own usage.
    if ((command == "play" || command == "check") &&
        std::any_of(args.begin() + 1, args.end(), Asks_For_Help)) {
        out << Usage;
        return 0;
    }
    if (command == "rules")
        return Rules_Main(args, out, err);
    if (command == "diff")
        return Diff_Main(args, out, err);
    if (command != "play" && command != "check") {
        err << "tarnwick-sim: unknown command '" << command << "'\n" << Usage;
        return 2;
    }
    std::string file, dll = harness::Default_Dll_Path();
    MatchOptions options;
    bool json = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The value check comes before `args[++i]`, so the index never runs past the end.
        const bool takes_value = a == "--ini" || a == "--section" || a == "--dll";
        if (takes_value && i + 1 == args.size()) {
            err << "tarnwick-sim: " << a << " needs a value\n";
            return 2;
        }
        if (a == "--section") {
            options.Has_Section = true;
            options.Section = args[++i];
        } else if (a == "--ini" && command == "play") {
            // `--ini` and `--dll` count only for `play`. Under `check` they fall through to the
            // last branch and are reported as unexpected.
            options.Settings_File = args[++i];
        } else if (a == "--dll" && command == "play") {
            dll = Dll_Argument(args[++i]);
        } else if (a == "--json") {
            json = true;
        } else if (a.rfind("--", 0) != 0 && file.empty()) {
            // The first argument not starting with "--" is the file. A second one is unexpected,
            // and Unexpected_Argument may suggest quoting the two together.
            file = a;
        } else {
            err << Unexpected_Argument(args, i) << Usage;
            return 2;
        }
    }
    // The file is checked only after every option has been read, so an option error is reported
    // first.
    if (file.empty()) {
        err << "tarnwick-sim: " << command << " needs a "
            << (command == "play" ? "scenario" : "settings file") << "\n"
            << Usage;
        return 2;
    }
    if (command == "check")
        return Check_Command(file, options.Has_Section, options.Section, json, out);
    // The DLL is loaded only for `play`, and only after all arguments have passed.
    std::unique_ptr<harness::PluginSource> plugin = harness::Dll_Source(dll);
    return Play_Command(file, *plugin, options, json, out, err);
}

} // namespace sim

/*
 * The command line of the simulator: Main takes the command name, hands `rules` its whole argument
 * list through Rules_Main, and for `play` and `check` reads the options itself into one
 * MatchOptions, a file argument and a plugin path. `check` reads the settings file, runs
 * Check_Settings and prints each of the ten values with where it comes from, then the pages
 * switched off, every finding and a count of errors and warnings. `play` reads a scenario, plays
 * it on the plugin loaded from the DLL path, and prints each event as it comes, as text or as
 * JSON. Exit code 2 marks a usage error or a scenario that could not be read.
 */
#include "sim/commands.h"

#include "sim/rules_command.h"
#include "sim/settings_check.h"
#include "sim/system_path.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace sim {

namespace {

constexpr char Usage[] =
    "usage:\n"
    "  tarnwick-sim play SCENARIO [--ini FILE] [--section NAME] [--dll FILE] [--json]\n"
    "      plays a match on the real Tarnwick.dll and prints its timeline\n"
    "  tarnwick-sim check FILE [--section NAME]\n"
    "      shows the settings the plugin will use from a tarnwick.ini\n"
    "  tarnwick-sim rules [--ini FILE] [--section NAME] [--html FILE] [--dll FILE]\n"
    "      the rules as the real Tarnwick.dll applies them under these settings, as a table\n";

// Note falls through to the return after the switch, so any level not matched above also reads as
// "note".
const char* Level_Name(Severity level) {
    switch (level) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        break;
    }
    return "note";
}

// Pads a text to a column of `width`; a text already that wide or wider gets one space, so the
// next column never runs into it: Padded("ab", 5) is "ab   " and Padded("abcdef", 5) is "abcdef ".
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Counted(1, "error", "errors") gives "1 error"; Counted(0, ...) and Counted(2, ...) give "0
// errors" and "2 errors".
std::string Counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

int Check_Command(const std::string& path, bool has_section, const std::string& section,
                  std::ostream& out) {
    standin::IniDocument ini;
    std::string error;
    // A file that cannot be read exits 1 with the reason, the same code as a file whose check
    // finds errors.
    if (!Read_Settings_File(path, ini, error)) {
        out << "error: " << error << "\n";
        return 1;
    }
    const SettingsReport report = Check_Settings(ini, section);
    out << "settings file: " << path << "\n";
    if (!has_section)
        out << "override section: none given (--section NAME names the one the plugin host "
               "gives, e.g. the map's)\n";
    else
        out << "override section: [" << section << "]"
            << (report.Section_Found ? "" : " (not in the file)") << "\n";
    out << "\n";
    // Integer keys show their decimal value in a 12-wide column. Text keys show the word "text"
    // there, then their length, then the text itself in quotes on a line of its own, indented 27
    // spaces (2 of margin plus 25 of name) so that it sits under the value column.
    for (const EffectiveSetting& v : report.Values) {
        const std::string from =
            v.Source == ValueSource::Default
                ? std::string("default")
                : "[" +
                      (v.Source == ValueSource::General ? std::string("General") : report.Section) +
                      "], line " + std::to_string(v.Line);
        if (v.Key->Kind == KeyKind::Integer)
            out << "  " << Padded(v.Key->Name, 25) << Padded(v.Text, 12) << "from " << from << "\n";
        else
            out << "  " << Padded(v.Key->Name, 25) << Padded("text", 12) << "from " << from << ", "
                << Counted(v.Text.size(), "character", "characters") << "\n"
                << std::string(27, ' ') << "\"" << v.Text << "\"\n";
    }
    // Only text keys can be switched off: each one whose value is exactly "-1" is listed by name,
    // joined by commas.
    std::string off;
    for (const EffectiveSetting& v : report.Values)
        if (v.Key->Kind == KeyKind::Text && v.Text == Page_Off)
            off += (off.empty() ? "" : ", ") + std::string(v.Key->Name);
    out << "\npages switched off (-1): " << (off.empty() ? "none" : off) << "\n";
    for (const Finding& f : report.Findings)
        out << Level_Name(f.Level) << ": "
            << (f.Line ? path + ":" + std::to_string(f.Line) + ": " : "") << f.Text << "\n";
    const size_t errors = report.Count(Severity::Error);
    out << "result: " << Counted(errors, "error", "errors") << ", "
        << Counted(report.Count(Severity::Warning), "warning", "warnings") << "\n";
    // Warnings alone still exit 0; only errors make the check fail.
    return errors ? 1 : 0;
}

int Play_Command(const std::string& scenario_path, harness::PluginSource& plugin,
                 const MatchOptions& options, bool json, std::ostream& out, std::ostream& err) {
    Scenario scenario;
    const std::vector<ScenarioError> errors = Read_Scenario(scenario_path, scenario);
    if (!errors.empty()) {
        for (const ScenarioError& e : errors)
            err << To_String(e.At) << ": " << e.Text << "\n";
        err << scenario_path << ": " << Counted(errors.size(), "error", "errors")
            << ": not played\n";
        return 2;
    }
    // Each event is printed as Play_Match emits it, and `out` is flushed at once so the timeline
    // appears while the match runs. In text mode error events go to `err`; in JSON every event
    // goes to `out`.
    const MatchResult result = Play_Match(scenario, plugin, options, [&](const Event& event) {
        if (json)
            Print_Json(out, event);
        else
            Print_Text(event.Type == "error" ? err : out, event);
        out.flush();
    });
    return Exit_Code(result);
}

int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments at all is a usage error, with the usage on `err` and exit 2; an explicit help
    // request prints it on `out` and exits 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << Usage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    // rules parses its own options, so it gets the whole list before the loop below reads any of
    // them.
    if (command == "rules")
        return Rules_Main(args, out, err);
    if (command != "play" && command != "check") {
        err << "tarnwick-sim: unknown command '" << command << "'\n" << Usage;
        return 2;
    }
    std::string file, dll = harness::Default_Dll_Path();
    MatchOptions options;
    bool json = false;
    // Options may come in any order. The first argument that does not start with "--" is the file;
    // any later one falls to the error branch.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value-taking option given as the last argument is caught here, before args[++i] would
        // read past the end of the list.
        const bool takes_value = a == "--ini" || a == "--section" || a == "--dll";
        if (takes_value && i + 1 == args.size()) {
            err << "tarnwick-sim: " << a << " needs a value\n";
            return 2;
        }
        // --section is accepted by both commands. --ini, --dll and --json are taken only under
        // play; under check they fall to the "unexpected" error.
        if (a == "--section") {
            options.Has_Section = true;
            options.Section = args[++i];
        } else if (a == "--ini" && command == "play") {
            options.Settings_File = args[++i];
        } else if (a == "--dll" && command == "play") {
            // The match runs in a working folder of its own: the path must not depend on
            // where the program was started.
            std::error_code ignored;
            dll = System_Text(
                std::filesystem::absolute(Path_From_System(args[++i]), ignored).lexically_normal());
        } else if (a == "--json" && command == "play") {
            json = true;
        } else if (a.rfind("--", 0) != 0 && file.empty()) {
            file = a;
        } else {
            err << "tarnwick-sim: unexpected '" << a << "' for " << command << "\n" << Usage;
            return 2;
        }
    }
    if (file.empty()) {
        err << "tarnwick-sim: " << command << " needs a "
            << (command == "play" ? "scenario" : "settings file") << "\n"
            << Usage;
        return 2;
    }
    // check never loads the DLL; only play builds a plugin source from the path.
    if (command == "check")
        return Check_Command(file, options.Has_Section, options.Section, out);
    std::unique_ptr<harness::PluginSource> plugin = harness::Dll_Source(dll);
    return Play_Command(file, *plugin, options, json, out, err);
}

} // namespace sim

// A scenario, any bytes, read by the simulator's scenario reader and, where it reads as a
// match, played on the plugin's own code by the match engine.
//
// What must hold: a refused scenario names lines that are in the file; a match played
// leaves the plugin healthy (every block back, no call the stand-in does not serve, no
// object removed but the judged charge); and the plugin and the simulator's reading of
// the rules agree on every charge judged: a charge the world gives no rule for stays, one
// a rule covers is removed, a limit removes exactly the charges beyond it, and a page
// names the rule the world gives.
#include "sim/scenario/scenario.h"
#include "fuzz/fuzz_support.h"
#include "harness/plugin_source.h"
#include "platform/message_box_posix.h"
#include "sim/match/match.h"
#include "standin/message_boxes.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string Field(const sim::Event& e, const std::string& name) {
    for (const sim::Field& f : e.Fields)
        if (f.Name == name)
            return f.Json;
    return "";
}

// The first line of a judged event says what happened and why ("name" removed by RULE:
// reason); the second, when there is one, how the rule was told.
void Check_Judgement(const sim::Event& e) {
    const bool removed = Field(e, "removed") == "true";
    const std::string first = e.Text.substr(0, e.Text.find('\n'));
    std::string how;
    if (first.size() < e.Text.size()) {
        how = e.Text.substr(first.size() + 1);
        how = how.substr(0, how.find('\n'));
        if (how.rfind("page: ", 0) == 0 || how.rfind("no page: ", 0) == 0)
            how.clear();
    }
    const std::string what = "at " + sim::Seconds_Text(e.Time) + ": " + e.Text;

    // A limit's reason ends with the count and the limit.
    static const std::regex limit(
        ": (\\d+) (remote|timed) charges? of .*, (RemoteC4Limit|TimedC4Limit|RemoteC4Stacked|"
        "TimedC4Stacked) (-?\\d+)$");
    std::smatch m;
    if (std::regex_search(first, m, limit)) {
        const long count = std::stol(m[1]), most = std::stol(m[4]);
        fuzz::Check(removed == (count > most), "the plugin and the limit disagree " + what);
    } else {
        fuzz::Check(!(removed && how.rfind("no rule of the world explains", 0) == 0),
                    "the plugin removed a charge no rule covers " + what);
        fuzz::Check(how.find("yet the plugin kept it") == std::string::npos,
                    "the plugin kept a charge a rule covers " + what);
    }
    fuzz::Check(how.find("the world suggested") == std::string::npos &&
                    how.find("which does not fit it") == std::string::npos,
                "the page names another rule than the world " + what);
}

// The examples' settings, where the examples' scenarios find them: they name
// "../tarnwick.ini" from their folder.
void Place_Example_Settings() {
    static const std::string example = fuzz::Read_File(TARNWICK_EXAMPLE_SETTINGS);
    std::filesystem::create_directory("scenarios");
    fuzz::Write_File("tarnwick.ini", example);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ServerDirectory::Enter();
    Place_Example_Settings();
    Set_Message_Box_Handler(&standin::Record_Message_Box);
    const std::string text = fuzz::Bytes(data, size);
    std::istringstream in(text);
    sim::Scenario scenario;
    const std::vector<sim::ScenarioError> errors =
        sim::Parse_Scenario(in, "scenarios/fuzz.scenario", scenario);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const sim::ScenarioError& error : errors)
        fuzz::Check(error.At.Line <= lines && !error.Text.empty(),
                    "an error at line " + std::to_string(error.At.Line) + " of " +
                        std::to_string(lines) + ": " + error.Text);
    if (errors.empty()) {
        std::unique_ptr<harness::PluginSource> plugin = harness::In_Process_Source();
        const sim::MatchResult result =
            sim::Play_Match(scenario, *plugin, {}, [](const sim::Event& e) {
                if (e.Type == "judged")
                    Check_Judgement(e);
                fuzz::Check(e.Type != "anomaly", "anomaly: " + e.Text);
            });
        fuzz::Check(result.Health_Problems == 0, "the plugin left the server unhealthy");
    }
    standin::Clear_Message_Boxes();
    Set_Message_Box_Handler(nullptr);
    fuzz::ServerDirectory::Clear();
    return 0;
}

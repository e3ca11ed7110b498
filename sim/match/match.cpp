/*
 * Plays one scenario from start to end. Play sets up the settings, a fresh working directory, the
 * server image and cleared process-wide records; then Play_On loads and starts the plugin, runs
 * each step, drains the clock and unloads the plugin. The settings file has to be on disk before
 * Play_On loads the plugin. Any failure goes through Fail, which abandons the plugin and reports
 * the error, and Played then stays false.
 */
#include "sim/match/match.h"

#include "sim/match/expectations.h"
#include "sim/match/hosted_plugin.h"
#include "sim/match/judgement_watch.h"
#include "sim/match/match_clock.h"
#include "sim/match/match_summary.h"
#include "sim/match/named_world.h"
#include "sim/match/plugin_health.h"
#include "standin/allocator.h"
#include "standin/command_table_model.h"
#include "standin/ini.h"
#include "standin/message_boxes.h"
#include "standin/server_image.h"
#include "standin/working_directory.h"
#include "standin/world.h"

namespace sim {

namespace {

// The build of the server the match runs on (the first the plugin recognises).
constexpr int32_t Server_Build = 0;

class Match {
  public:
    Match(const Scenario& scenario, harness::PluginSource& plugin, const MatchOptions& options,
          const Event_Sink& report)
        : scenario_(scenario), options_(options), report_(report), plugin_(plugin, report) {}

    // A fresh server for the match: its working directory with the settings file, the
    // stand-in's records cleared, the server's image in place.
    MatchResult Play() {
        if (!settings_.Prepare(scenario_, options_, result_.Error))
            return Fail();
        // Write_File writes a relative path, so it must come after the directory is ready.
        standin::WorkingDirectory directory("tarnwick-sim-");
        if (!directory.Ready(result_.Error))
            return Fail();
        settings_.Write_File();

        // The allocator, command table, INI and message box records are process-wide. Clearing
        // them here means PluginHealth sees only what this match did.
        standin::Reset_Allocator();
        standin::Reset_Command_Table();
        standin::Reset_Ini();
        standin::Clear_Message_Boxes();
        standin::World world;
        if (!standin::Plant_Server_Image({Server_Build})) {
            result_.Error = "this process cannot lay out the server's image (0x401000..0x870000)";
            return Fail();
        }
        report_(
            {"match", -1, "match: " + scenario_.File, {Text_Field("scenario", scenario_.File)}});
        report_(settings_.Described());
        return Play_On(world);
    }

  private:
    // The plugin loaded and started, the scenario's steps, the clock run on until every
    // charge was judged, the plugin unloaded; then what it left behind, the expectations
    // and the summary.
    MatchResult Play_On(standin::World& world) {
        NamedWorld named(world, report_);
        JudgementWatch watch(world, named, settings_.Report(), report_);
        // After each clock step, console lines that arrived outside a judgement are reported,
        // which keeps the watch's console cursor current.
        MatchClock clock(world, [&watch] { watch.Note_Console_Lines(); });
        if (!plugin_.Load(world, result_.Error))
            return Fail();
        // The block count is taken right after the load, so blocks the load keeps for itself are
        // not counted as left behind.
        health_.Note_Load();
        plugin_.Describe(settings_.Section());
        if (!plugin_.Start(result_.Error))
            return Fail();

        // The timer hook is set only after Start succeeds. It is cleared after Unload, so the
        // world keeps no reference to the watch, which is local to this method.
        world.After_Timer = [&watch](ServerObject object) { watch.Judged(object); };
        for (const Step& step : scenario_.Steps) {
            Run(step, named, clock);
            // Lines printed during a step outside any timer, for example by a creation hook, are
            // reported after that step.
            watch.Note_Console_Lines();
        }
        clock.Drain();
        plugin_.Stop();
        // The console is copied before Unload, so lines printed while the plugin unloads are not
        // part of what the expectations check.
        const std::vector<std::string> pages = world.Console_Lines;
        plugin_.Unload();
        world.After_Timer = nullptr;

        health_.Check(world);
        result_.Health_Problems = health_.Problems();
        report_(health_.Described());
        ExpectationCheck expectations(watch.Verdicts(), pages, report_);
        for (const Expectation& e : scenario_.Expectations)
            expectations.Check(e);
        result_.Expectations = expectations.Checked();
        result_.Failed_Expectations = expectations.Failed();
        if (scenario_.Expectations.empty()) {
            const std::string note = scenario_.File +
                                     " has no expectations: the match was played, but nothing "
                                     "was checked (add `expect` lines)";
            report_({"note", -1, "note: " + note, {Text_Field("note", note)}});
        }
        report_(Summary_Event({named.Charges_Placed(), watch.Removed(), watch.Kept(), watch.Pages(),
                               result_.Expectations, result_.Failed_Expectations,
                               result_.Health_Problems == 0}));
        result_.Played = true;
        return result_;
    }

    void Run(const Step& step, NamedWorld& named, MatchClock& clock) {
        switch (step.Kind) {
        case StepKind::Create: {
            const Thing& thing = *scenario_.Find(step.Name);
            const ServerObject object = named.Create(thing);
            // The server created a game object: the plugin host passes it to every hook.
            // Charges in place were there before the plugin watched: no hook sees them.
            if (thing.In_Place == 0) {
                plugin_.Object_Created(object);
                // Checking timers right after the hook records any timer the hook started, with
                // its due time counted from the current clock.
                clock.Note_Timers();
            }
            break;
        }
        case StepKind::Board:
            named.Board(step);
            break;
        case StepKind::Leave:
            named.Leave(step);
            break;
        case StepKind::Until:
            clock.Advance_To(step.Time);
            break;
        }
    }

    // Returns result_ as it stands: Played is false and Error holds the reason set by the step
    // that failed.
    MatchResult Fail() {
        plugin_.Abandon();
        report_(
            {"error", -1, "cannot play: " + result_.Error, {Text_Field("error", result_.Error)}});
        return result_;
    }

    const Scenario& scenario_;
    const MatchOptions& options_;
    const Event_Sink& report_;
    HostedPlugin plugin_;
    MatchSettings settings_;
    PluginHealth health_;
    MatchResult result_;
};

} // namespace

// A new Match object is built for each call, so no member state is shared between matches.
MatchResult Play_Match(const Scenario& scenario, harness::PluginSource& plugin,
                       const MatchOptions& options, const Event_Sink& report) {
    return Match(scenario, plugin, options, report).Play();
}

} // namespace sim

// One match played on the plugin as the server and its plugin host drive it: the plugin
// loaded, described to SSGM and started with the stand-in's command table; the world of
// the scenario built object by object (each new object handed to every hook the plugin
// registered with bhs.dll, but charges in place, which were there before it watched); the
// stand-in's clock run on so the plugin's timers fire; the plugin unloaded at the end. What
// happens is reported event by event as it happens.
#pragma once

#include "harness/plugin_source.h"
#include "sim/match/match_settings.h"
#include "sim/scenario/scenario.h"
#include "sim/text/timeline.h"

#include <string>

namespace sim {

struct MatchResult {
    bool Played = false; // the plugin was loaded and started
    std::string Error;   // why not
    size_t Expectations = 0;
    size_t Failed_Expectations = 0;
    size_t Health_Problems = 0; // what the plugin left behind or called wrongly
};

MatchResult Play_Match(const Scenario& scenario, harness::PluginSource& plugin,
                       const MatchOptions& options, const Event_Sink& report);

} // namespace sim

// The plugin's life as the server and its plugin host drive it: the library loaded into
// the server's process, described to SSGM (SSGM_Check_Version, then SSGM_Plugin_Load
// with bhs.dll's module and SSGM's settings and context), started by the server (the
// destroy callback and the command table), unloaded by SSGM at the end, and the library
// unloaded last. What the plugin says on the way (its title, message boxes, its log) is
// reported as it comes.
#pragma once

#include "harness/plugin_source.h"
#include "sim/match/bhs_module.h"
#include "sim/match/host_log.h"
#include "sim/text/timeline.h"
#include "standin/ssgm_records.h"
#include "standin/world.h"

#include <string>

namespace sim {

class HostedPlugin {
  public:
    HostedPlugin(harness::PluginSource& source, const Event_Sink& report)
        : source_(source), report_(report) {}

    // Loads the library, the scripts it makes serving `world`; false, with the reason.
    bool Load(standin::World& world, std::string& error);
    // SSGM's two calls, with the override section it names; reports the plugin's title
    // and version.
    void Describe(const std::string& section);
    // The server's two calls; false, with the reason, when the plugin refused the
    // command table.
    bool Start(std::string& error);
    // The server created an object: bhs.dll hands it to every hook the plugin registered.
    void Object_Created(ServerObject object) const { bhs_.Object_Created(object); }
    // SSGM unloads the plugin at the end of the match.
    void Stop();
    // The library unloaded, the server's objects gone first.
    void Unload();
    // After a failure: SSGM unloads a plugin it described, started or not; then the
    // library goes. Nothing when it was not loaded.
    void Abandon();

  private:
    harness::PluginSource& source_;
    const Event_Sink& report_;
    standin::World* world_ = nullptr;
    BhsModule bhs_;
    standin::HostSettingsRecord host_settings_;
    standin::HostContextRecord host_context_;
    HostLog log_;
    bool loaded_ = false, described_ = false;
};

} // namespace sim

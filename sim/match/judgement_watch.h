// The plugin's judgements as the match goes: when a charge's timer has fired, what the
// plugin did (the charge removed or kept, the page lines the console received meanwhile),
// the rule told from the page and the world (sim/match/judgement.h), and the verdict reported;
// console lines that come outside a judgement are reported on their own.
#pragma once

#include "sim/check/settings_check.h"
#include "sim/match/judgement.h"
#include "sim/match/named_world.h"
#include "sim/text/timeline.h"
#include "standin/world.h"

#include <cstddef>
#include <map>
#include <string>

namespace sim {

class JudgementWatch {
  public:
    JudgementWatch(const standin::World& world, NamedWorld& named, const SettingsReport& settings,
                   const Event_Sink& report)
        : world_(world), named_(named), settings_(settings), report_(report) {}

    // The timer of `object` has fired: the plugin has judged it.
    void Judged(ServerObject object);
    // Console lines that came outside a judgement.
    void Note_Console_Lines();

    // By the charge's name.
    const std::map<std::string, Verdict>& Verdicts() const { return verdicts_; }
    size_t Removed() const { return removed_; }
    size_t Kept() const { return kept_; }
    size_t Pages() const { return pages_; }

  private:
    const standin::World& world_;
    NamedWorld& named_;
    const SettingsReport& settings_;
    const Event_Sink& report_;
    size_t console_seen_ = 0, removed_seen_ = 0;
    std::map<std::string, Verdict> verdicts_;
    size_t removed_ = 0, kept_ = 0, pages_ = 0;
};

} // namespace sim

// The server's clock during a match: run on to a time in steps that stop at every moment
// a timer the plugin started is due, so each judgement comes at its own time; and at the
// end run on until every timer has fired.
#pragma once

#include "standin/world.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace sim {

class MatchClock {
  public:
    // `after_step` runs after each step of the server's clock.
    MatchClock(standin::World& world, std::function<void()> after_step)
        : world_(world), after_step_(std::move(after_step)) {}

    // Takes note of the timers the plugin started since the last look.
    void Note_Timers();
    void Advance_To(double time);
    // After the last step of the scenario, until every timer has fired.
    void Drain();

  private:
    struct PendingTimer {
        double Due;
        ServerObject Object;
    };

    void Step_To(double time);

    standin::World& world_;
    std::function<void()> after_step_;
    std::vector<PendingTimer> pending_;
    size_t timers_seen_ = 0;
};

} // namespace sim

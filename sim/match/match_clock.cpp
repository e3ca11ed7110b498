/*
 * Reads the plugin's timers from the world's Timer_Starts list and moves the clock only in steps
 * that land on each due time in order. after_step_ is called after every step.
 */
#include "sim/match/match_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {

void MatchClock::Note_Timers() {
    const auto& starts = world_.Timer_Starts;
    for (; timers_seen_ < starts.size(); ++timers_seen_)
        pending_.push_back({world_.Clock() + static_cast<double>(starts[timers_seen_].Seconds),
                            starts[timers_seen_].Object});
}

// One step of the server's clock, landing exactly at `time` or just past it.
void MatchClock::Step_To(double time) {
    const double now = world_.Clock();
    // Rounding in time minus now can leave now plus step just short of time. The step is raised
    // one representable value at a time until it reaches time, so a timer due exactly then does
    // not stay pending.
    double step = time > now ? time - now : 0;
    while (now + step < time)
        step = std::nextafter(step, std::numeric_limits<double>::infinity());
    world_.Advance_Clock(step);
    Note_Timers();
    const double after = world_.Clock();
    // Timers due by the new time have fired and are dropped, including any started during this
    // step that are already due.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [after](const PendingTimer& t) { return t.Due <= after; }),
                   pending_.end());
    after_step_();
}

void MatchClock::Advance_To(double time) {
    for (;;) {
        double next = std::numeric_limits<double>::infinity();
        for (const PendingTimer& t : pending_)
            next = std::min(next, t.Due);
        if (next > time)
            break;
        Step_To(next);
    }
    if (time > world_.Clock())
        Step_To(time);
}

// Drain loops because timers that fire during an advance can start new timers due after last.
void MatchClock::Drain() {
    while (!pending_.empty()) {
        double last = world_.Clock();
        for (const PendingTimer& t : pending_)
            last = std::max(last, t.Due);
        Advance_To(last);
    }
}

} // namespace sim

// The last line of a match: the charges placed, removed, kept and never judged, the pages
// sent, the expectations met, and whether the plugin gave back what it took.
#pragma once

#include "sim/text/timeline.h"

#include <cstddef>

namespace sim {

struct MatchTally {
    size_t Placed = 0, Removed = 0, Kept = 0;
    size_t Pages = 0; // console lines, in judgements and outside them
    size_t Expectations = 0, Failed_Expectations = 0;
    bool Healthy = true;
};

Event Summary_Event(const MatchTally& tally);

} // namespace sim

/*
 * Builds the match's closing event from a MatchTally, as readable text plus one field for each
 * count.
 */
#include "sim/match/match_summary.h"

#include <string>

namespace sim {

Event Summary_Event(const MatchTally& t) {
    // These are charges placed but neither removed nor kept. For example, 5 placed, 2 removed and
    // 2 kept gives 1 never judged, and the text mentions them only when the count is nonzero.
    const size_t unjudged = t.Placed - t.Removed - t.Kept;
    std::string text =
        "summary: " + std::to_string(t.Placed) + (t.Placed == 1 ? " charge" : " charges") +
        " placed, " + std::to_string(t.Removed) + " removed, " + std::to_string(t.Kept) +
        " stayed" + (unjudged ? ", " + std::to_string(unjudged) + " never judged" : "") + "; " +
        std::to_string(t.Pages) + (t.Pages == 1 ? " page" : " pages") + " sent";
    // The expectations clause appears only when the scenario had any. For example, 4 checked with
    // 1 failed reads "3 of 4 expectations met".
    if (t.Expectations)
        text += "; " + std::to_string(t.Expectations - t.Failed_Expectations) + " of " +
                std::to_string(t.Expectations) + " expectations met";
    return {"summary",
            -1,
            text,
            {Number_Field("placed", static_cast<double>(t.Placed)),
             Number_Field("removed", static_cast<double>(t.Removed)),
             Number_Field("stayed", static_cast<double>(t.Kept)),
             Number_Field("never_judged", static_cast<double>(unjudged)),
             Number_Field("pages", static_cast<double>(t.Pages)),
             Number_Field("expectations", static_cast<double>(t.Expectations)),
             Number_Field("failed", static_cast<double>(t.Failed_Expectations)),
             Flag_Field("healthy", t.Healthy)}};
}

} // namespace sim

/*
 * Compares each scenario expectation with the verdicts, keyed by charge name, and with the
 * console's page lines, then reports it as met or failed. Check builds an expected phrase and a
 * seen phrase for the expectation's kind, counts the result and sends one "expectation" event.
 * Seen_Of and Pages_Seen write the seen side. Page expectations take lines through page_used_, so
 * the order of Check calls decides which line each one takes.
 */
#include "sim/match/expectations.h"

#include "sim/text/names.h"

namespace sim {

void ExpectationCheck::Check(const Expectation& e) {
    std::string expected, seen;
    bool met = false;
    switch (e.Kind) {
    case ExpectKind::Removed: {
        expected = Quoted(e.Charge) + " removed" +
                   (e.By == Rule::None ? "" : std::string(" by ") + Rule_Name(e.By));
        auto it = verdicts_.find(e.Charge);
        // With By left as Rule::None, any removal meets the expectation; otherwise the verdict's
        // rule must match. A charge missing from the verdicts fails both Removed and Stays.
        met = it != verdicts_.end() && it->second.Removed &&
              (e.By == Rule::None || it->second.By == e.By);
        seen = Seen_Of(e.Charge);
        break;
    }
    case ExpectKind::Stays: {
        expected = Quoted(e.Charge) + " stays";
        auto it = verdicts_.find(e.Charge);
        met = it != verdicts_.end() && !it->second.Removed;
        seen = Seen_Of(e.Charge);
        break;
    }
    case ExpectKind::Page:
        expected = "the page \"" + e.Line + "\"";
        // The chained assignment marks the first untaken equal line as used and ends the loop, so
        // two expectations of the same text need two such lines.
        for (size_t i = 0; i < pages_.size() && !met; ++i)
            if (!page_used_[i] && pages_[i] == e.Line)
                met = page_used_[i] = true;
        seen = met ? "it was sent" : Pages_Seen();
        break;
    case ExpectKind::Page_Count:
        expected = std::to_string(e.Count) + (e.Count == 1 ? " page" : " pages");
        // Every line counts here, including lines already taken by Page expectations.
        met = pages_.size() == e.Count;
        seen = Pages_Seen();
        break;
    }
    ++checked_;
    if (!met)
        ++failed_;
    const std::string where = To_String(e.At);
    report_({"expectation",
             -1,
             met ? where + ": met: " + expected
                 : where + ": expectation FAILED\nexpected: " + expected + "\nseen:     " + seen,
             {Text_Field("at", where), Flag_Field("met", met), Text_Field("expected", expected),
              Text_Field("seen", seen)}});
}

std::string ExpectationCheck::Seen_Of(const std::string& charge) const {
    auto it = verdicts_.find(charge);
    if (it == verdicts_.end())
        return Quoted(charge) + " was never judged";
    const Verdict& v = it->second;
    if (!v.Removed)
        return Quoted(charge) + " stayed (" + v.Reason + ")";
    return Quoted(charge) + " removed by " + Rule_Name(v.By) + " (" + v.Reason + ")";
}

std::string ExpectationCheck::Pages_Seen() const {
    if (pages_.empty())
        return "no page was sent";
    std::string text = std::to_string(pages_.size()) + (pages_.size() == 1 ? " page" : " pages");
    for (const std::string& line : pages_)
        text += "\n  \"" + line + "\"";
    return text;
}

} // namespace sim

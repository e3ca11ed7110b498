/*
 * Reads one `expect` statement word by word and appends one expectation to the scenario, but only
 * when the whole line parses; on any error the reader has already recorded a message and the
 * expectation is dropped.
 */
#include "sim/scenario/expect_statements.h"

#include "sim/text/names.h"

namespace sim {

void ExpectStatements::Expect() {
    std::string word;
    if (!statement_.Take(word, "what is expected (removed, stays, page or pages)"))
        return;
    // Removed is only a starting value, since every accepted branch sets the kind. The place keeps
    // this line for later messages.
    Expectation e{ExpectKind::Removed, statement_.At()};
    if (word == "removed" || word == "stays") {
        e.Kind = word == "removed" ? ExpectKind::Removed : ExpectKind::Stays;
        if (!statement_.Take(e.Charge, "the charge") ||
            !statement_.Known(scenario_, e.Charge, "charge", {ThingKind::Charge}))
            return;
        // Only a removal may name a rule. For `stays`, a trailing word is left for
        // End_Of_Statement to report.
        if (e.Kind == ExpectKind::Removed && statement_.More()) {
            std::string rule;
            if (!statement_.Take_Word("by") || !statement_.Take(rule, "the rule after 'by'"))
                return;
            e.By = Rule_Named(rule);
            if (e.By == Rule::None) {
                statement_.Error("unknown rule " + Quoted(rule) + " (" + Rule_Names_Listed() + ")");
                return;
            }
        }
    } else if (word == "page") {
        e.Kind = ExpectKind::Page;
        if (!statement_.Next_Is_Quoted()) {
            statement_.Error("expect page needs the line in quotes, e.g. \"ppage 5 No C4 here!\"");
            return;
        }
        // The quoted-word check above ensures a word is present here, so the empty description
        // never reaches a message.
        statement_.Take(e.Line, "");
    } else if (word == "pages") {
        e.Kind = ExpectKind::Page_Count;
        int32_t count = 0;
        if (!statement_.Take(word, "the number of pages") ||
            !statement_.Integer(word, "a number of pages", 0, INT32_MAX, count))
            return;
        e.Count = static_cast<size_t>(count);
    } else {
        statement_.Error("unknown expectation " + Quoted(word) +
                         " (removed, stays, page or pages)");
        return;
    }
    if (statement_.End_Of_Statement())
        scenario_.Expectations.push_back(e);
}

} // namespace sim

/*
 * Turns each fired timer into a verdict. Judged takes the console lines and removals that arrived
 * since its last look, marks removed charges as gone in the NamedWorld account, rebuilds the world
 * as the plugin saw it, and reports the rule Judge names. Judged and Note_Console_Lines share the
 * console_seen_ cursor, so each console line is counted once, either as a page of a judgement or
 * on its own.
 */
#include "sim/match/judgement_watch.h"

#include "sim/text/names.h"

namespace sim {

void JudgementWatch::Judged(ServerObject object) {
    const std::string* named = named_.Charge_Named(object);
    MatchWorld& account = named_.Account();
    const std::vector<std::string>& console = world_.Console_Lines;
    // Only the lines past console_seen_ belong to this judgement, because earlier ones were
    // already reported.
    std::vector<std::string> pages(console.begin() + static_cast<long>(console_seen_),
                                   console.end());
    console_seen_ = console.size();
    bool removed = false;
    // Every removal since the last look is consumed, including removals of other objects, so the
    // account stays in step and removed_seen_ never rereads one. A removal of any object but this
    // one is reported as an anomaly.
    for (; removed_seen_ < world_.Removed_Charges.size(); ++removed_seen_) {
        ServerObject gone = world_.Removed_Charges[removed_seen_];
        removed = removed || gone == object;
        const std::string* other = named_.Charge_Named(gone);
        if (other)
            account.Things[*other].Live = false;
        if (gone != object)
            report_({"anomaly",
                     world_.Clock(),
                     "the plugin removed " + (other ? Quoted(*other) : std::string("an object")) +
                         " while judging another charge",
                     {}});
    }
    // Objects that are not named charges, such as charges in place, are still consumed above but
    // get no verdict.
    if (!named)
        return;
    // The world as the plugin saw it: before this removal took effect.
    ThingState& state = account.Things[*named];
    const Thing& charge = *state.Definition;
    const bool live = state.Live;
    // The charge is set live while the situation is read, so it counts toward its owner's limit as
    // it did before the removal. Afterwards it is live only if it was live and the plugin kept it.
    state.Live = true;
    const Situation situation = Situation_Of(account, charge, settings_);
    state.Live = live && !removed;
    const PlayerId owner_id = account.Owner_Id(charge);
    Verdict verdict = Judge(situation, removed, pages, owner_id, settings_);
    verdicts_[charge.Name] = verdict;
    removed ? ++removed_ : ++kept_;
    pages_ += pages.size();

    std::string text = Quoted(charge.Name) + (removed ? " removed" : " stays");
    if (removed && verdict.By != Rule::None)
        text += std::string(" by ") + Rule_Name(verdict.By);
    text += ": " + verdict.Reason;
    if (!verdict.How.empty())
        text += "\n" + verdict.How;
    for (const std::string& page : pages)
        text += "\npage: " + page;
    if (removed && pages.empty() && !verdict.Silence.empty())
        text += "\nno page: " + verdict.Silence;
    report_({"judged",
             world_.Clock(),
             text,
             {Text_Field("charge", charge.Name), Flag_Field("removed", removed),
              Text_Field("rule", removed ? Rule_Name(verdict.By) : "none"),
              Text_Field("reason", verdict.Reason), Text_Field("how", verdict.How),
              Texts_Field("pages", pages), Text_Field("no_page", verdict.Silence)}});
}

void JudgementWatch::Note_Console_Lines() {
    const std::vector<std::string>& console = world_.Console_Lines;
    for (; console_seen_ < console.size(); ++console_seen_) {
        report_({"console",
                 world_.Clock(),
                 "console: " + console[console_seen_],
                 {Text_Field("line", console[console_seen_])}});
        ++pages_;
    }
}

} // namespace sim

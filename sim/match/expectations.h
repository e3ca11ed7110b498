// The scenario's expectations checked after the match against what the plugin did: the
// verdicts on the charges and the page lines the console received. Each is reported met,
// or failed with what was expected and what was seen.
#pragma once

#include "sim/match/judgement.h"
#include "sim/scenario/scenario.h"
#include "sim/text/timeline.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sim {

class ExpectationCheck {
  public:
    // `verdicts` by the charge's name; `pages` every line the console received.
    ExpectationCheck(const std::map<std::string, Verdict>& verdicts,
                     const std::vector<std::string>& pages, const Event_Sink& report)
        : verdicts_(verdicts), pages_(pages), report_(report), page_used_(pages.size(), false) {}

    // A page expected by its text is met by a line no earlier expectation took.
    void Check(const Expectation& e);

    size_t Checked() const { return checked_; }
    size_t Failed() const { return failed_; }

  private:
    std::string Seen_Of(const std::string& charge) const;
    std::string Pages_Seen() const;

    const std::map<std::string, Verdict>& verdicts_;
    const std::vector<std::string>& pages_;
    const Event_Sink& report_;
    std::vector<bool> page_used_;
    size_t checked_ = 0, failed_ = 0;
};

} // namespace sim

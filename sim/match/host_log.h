// The plugin host's daily log files (<prefix>_<month>-<day>-<year>.txt) in the working
// directory, told line by line as the plugin writes them.
#pragma once

#include "sim/text/timeline.h"

#include <cstddef>

namespace sim {

class HostLog {
  public:
    // The prefix the plugin host gives its log files.
    static constexpr char Prefix[] = "ssgm";

    // Reports every line written since the last call.
    void Report_New_Lines(const Event_Sink& report);

  private:
    size_t seen_ = 0;
};

} // namespace sim

// What the plugin left behind or called wrongly, checked after it was unloaded: blocks of
// the server's allocator beyond those its load keeps for the life of the process, blocks
// given back that were not live, INI objects not released or used after release, and
// calls the stand-in does not serve.
#pragma once

#include "sim/text/timeline.h"
#include "standin/world.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

class PluginHealth {
  public:
    // Right after the library's load: what its attach handler's binding keeps.
    void Note_Load();
    void Check(const standin::World& world);

    size_t Problems() const { return problems_.size(); }
    Event Described() const;

  private:
    size_t blocks_at_load_ = 0;
    std::vector<std::string> problems_;
};

} // namespace sim

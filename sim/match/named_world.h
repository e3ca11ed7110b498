// The match's world as the scenario names it: each thing the scenario defines brought
// into the stand-in's world when its line is reached, players taking and leaving seats,
// each told in the timeline; and beside the server's objects the simulator's own account
// of them (MatchWorld, sim/judgement.h), which the judgement reads.
#pragma once

#include "sim/match/judgement.h"
#include "sim/scenario/scenario.h"
#include "sim/text/timeline.h"
#include "standin/world.h"

#include <cstddef>
#include <map>
#include <string>

namespace sim {

class NamedWorld {
  public:
    NamedWorld(standin::World& world, const Event_Sink& report) : world_(world), report_(report) {}

    // The thing comes into the game (a charge: it is placed; charges in place: all of them
    // at once); returns the server's object (of charges in place, the last).
    ServerObject Create(const Thing& thing);
    void Board(const Step& step);
    void Leave(const Step& step);

    // The name of the scenario's charge that is this object; null for any other object.
    const std::string* Charge_Named(ServerObject object) const;
    MatchWorld& Account() { return account_; }
    size_t Charges_Placed() const { return placed_; }

  private:
    ServerObject Object_Of(const std::string& name) const;
    std::string Description_Of(const Thing& t) const;

    standin::World& world_;
    const Event_Sink& report_;
    MatchWorld account_;
    std::map<std::string, ServerObject> objects_;
    std::map<ServerObject, std::string> charge_of_;
    size_t placed_ = 0;
};

} // namespace sim

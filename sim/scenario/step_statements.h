// A scenario's steps: the things it defines (players, vehicles, harvesters, objects and
// charges), players boarding and leaving vehicles, and the clock's times (`at`, `wait`),
// each checked against what earlier lines did: names defined once and before use, seats
// free, the clock never going back.
#pragma once

#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_statement.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

class StepStatements : StatementReader {
  public:
    using StatementReader::StatementReader;

    void Player();
    // `what` is "vehicle", "harvester" or "object".
    void Object(const std::string& what);
    void Board();
    void Leave();
    void Charge();
    // `at` (an absolute time) or `wait` (relative).
    void Time(bool relative);

  private:
    void Add(Thing thing);

    double now_ = 0;
    std::map<std::string, std::vector<std::string>> seats_; // vehicle: who sits where
    std::map<std::string, std::string> aboard_;             // player: vehicle
};

} // namespace sim

// A scenario's expectations: `expect removed CHARGE [by RULE]`, `expect stays CHARGE`,
// `expect page "LINE"` and `expect pages N`.
#pragma once

#include "sim/scenario.h"
#include "sim/scenario_statement.h"

namespace sim {

class ExpectStatements {
  public:
    ExpectStatements(Statement& statement, Scenario& scenario)
        : statement_(statement), scenario_(scenario) {}

    void Expect();

  private:
    Statement& statement_;
    Scenario& scenario_;
};

} // namespace sim

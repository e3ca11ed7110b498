// A scenario's expectations: `expect removed CHARGE [by RULE]`, `expect stays CHARGE`,
// `expect page "LINE"` and `expect pages N`.
#pragma once

#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_statement.h"

namespace sim {

class ExpectStatements : StatementReader {
  public:
    using StatementReader::StatementReader;

    void Expect();
};

} // namespace sim

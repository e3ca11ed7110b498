// The rules table an operator asks for, at limits of 10, 1,000 and 100,000 charges: each
// counted charge is in place before its match, so the table's cost should grow in
// proportion to the limit. Each is timed once (a table at 100,000 takes a minute or more),
// and the summary sets them against one another.
#pragma once

#include <cstdint>
#include <functional>

// Registers the benchmarks; `before` runs ahead of each, to free what others hold.
void Register_Rules_Table_Benchmarks(const std::function<void()>& before);

// The summary's lines, from each benchmark's time per iteration by its name (0: not run).
void Print_Rules_Table_Summary(const std::function<double(const char* name, int64_t limit)>& ns);

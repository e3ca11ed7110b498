/*
 * Times building the rules table through the in-process plugin, once per limit, from a settings
 * file that sets all four charge limits to that limit, and prints how the times compare.
 * Registration stores the hook that runs before each build; it must come first, since Rules_Table
 * calls it unconditionally. Each run records the table's matches and judged charges and the
 * process's peak memory, which the summary reports.
 */
#include "rules_table_bench.h"

#include "harness/plugin_source.h"
#include "sim/match/match_settings.h"
#include "sim/rules/rules_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char Name[] = "Rules_Table";
const int64_t Limits[] = {10, 1000, 100000};

std::function<void()> before_each;
long peak_kb = 0; // the process's peak resident memory after the largest table

// Every limit of the file at `limit`: every at and beyond cell needs that many charges.
std::string Settings_File(int64_t limit) {
    // The process id in the name keeps concurrent runs from writing the same file; Rules_Table
    // removes it after the build.
    const std::string path = "/tmp/tarnwick-bench-rules-" + std::to_string(getpid()) + ".ini";
    std::ofstream file(path, std::ios::binary);
    file << "[General]\n";
    for (const char* key : {"RemoteC4Limit", "TimedC4Limit", "RemoteC4Stacked", "TimedC4Stacked"})
        file << key << "=" << limit << "\n";
    return path;
}

void Rules_Table(benchmark::State& state) {
    before_each();
    const std::string ini = Settings_File(state.range(0));
    sim::MatchOptions options;
    options.Settings_File = ini;
    const auto plugin = harness::In_Process_Source();
    size_t matches = 0, charges = 0;
    for (auto _ : state) {
        sim::RulesTable table;
        std::string error;
        // Each benchmark runs one iteration, so on failure the run is marked skipped and its
        // counters stay zero.
        if (!sim::Build_Rules_Table(*plugin, options, table, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        matches = table.Matches;
        charges = table.Charges;
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["judged"] = static_cast<double>(charges);
    std::remove(ini.c_str());
    rusage usage{};
    // ru_maxrss is in kilobytes on Linux. The value left here is from the last run, which is the
    // largest limit when all three run.
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        peak_kb = usage.ru_maxrss;
}

} // namespace

void Register_Rules_Table_Benchmarks(const std::function<void()>& before) {
    before_each = before;
    for (int64_t limit : Limits)
        benchmark::RegisterBenchmark(Name, Rules_Table)
            ->Arg(limit)
            ->Iterations(1)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond);
}

void Print_Rules_Table_Summary(const std::function<double(const char* name, int64_t limit)>& ns) {
    std::printf("\nRules table with every limit at N charges, one run each (the charges a count\n"
                "needs are in place, so the time should grow in proportion to N)\n");
    std::printf("%8s %12s %18s %18s\n", "limit", "time", "against limit 10", "against the last");
    double first = 0, last = 0;
    int64_t last_limit = 0;
    for (int64_t limit : Limits) {
        const double t = ns(Name, limit);
        if (t <= 0)
            continue;
        // The first limit that ran becomes the base, so its own ratio is 1.00.
        first = first > 0 ? first : t;
        std::printf("%8lld %10.3f s %18.2f", static_cast<long long>(limit), t / 1e9, t / first);
        if (last > 0)
            std::printf(" %10.2f (limit x%lld)", t / last,
                        static_cast<long long>(limit / last_limit));
        std::printf("\n");
        last = t;
        last_limit = limit;
    }
    if (peak_kb > 0)
        std::printf("  peak memory of this process, after the largest table: %ld MB\n",
                    peak_kb / 1024);
}

// telvan-cli check on a full project: every problem of the three files, the overlaps of both
// tables and the bus timing, files read included.
#include "analysis/ProjectCheck.h"

#include "FullProject.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CheckFullProject(benchmark::State& state)
{
    for (auto _ : state) {
        const telvan::ProjectCheck check = telvan::checkProject(project().dir.path());
        benchmark::DoNotOptimize(check.problems.data());
    }
}
BENCHMARK(BM_CheckFullProject)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();

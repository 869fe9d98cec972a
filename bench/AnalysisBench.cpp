// telvan-cli check on a full project: every problem of the three files, the overlaps of both
// tables and the bus timing, files read included. CSV export and import of a full table.
#include "analysis/ProjectCheck.h"
#include "exchange/CsvTable.h"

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

telvan::CellTable fullReadTable()
{
    telvan::AccessTables tables = telvan::blankAccessTables();
    telvan::readModbusAccessFile(project().dir / "ModbusM_SetAccess.xml", tables);
    return tables.read;
}

void BM_ExportCsv512Rows(benchmark::State& state)
{
    const telvan::CellTable table = fullReadTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            telvan::exportAccessCsv(table, telvan::AccessTableKind::Read).size());
}
BENCHMARK(BM_ExportCsv512Rows)->Unit(benchmark::kMillisecond);

void BM_ImportCsv512Rows(benchmark::State& state)
{
    const std::string csv = telvan::exportAccessCsv(fullReadTable(), telvan::AccessTableKind::Read);
    for (auto _ : state) {
        const telvan::CsvImport import =
            telvan::parseTableCsv(csv, telvan::CsvTableKind::Read, telvan::kAccessRuleRows);
        benchmark::DoNotOptimize(
            telvan::accessTableFromCsv(import, telvan::AccessTableKind::Read).rows());
    }
}
BENCHMARK(BM_ImportCsv512Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

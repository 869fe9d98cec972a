// Readers and the builder on inputs far beyond what the editors write. Run one benchmark per
// process (--benchmark_filter) to read its peak memory in maxrss_MB.
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "image/DeviceImages.h"
#include "lang/TextTable.h"

#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using telvan::test::writeFile;

double peakMegabytes()
{
    // ru_maxrss is the peak of the whole process, not of one benchmark, which is why the header
    // says to run one benchmark per process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string accessRows(int rows, const std::string& mnemonic)
{
    std::string text;
    // row % 65536 keeps each address within 0..65535; for example, row 70000 gets 4464.
    for (int row = 0; row < rows; ++row)
        text += "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"" +
                std::to_string(row % 65536) +
                "\" NPoint=\"2\" PollTime=\"100\" OnChange=\"Y\" MaxError=\"0\" Position=\"0\" "
                "Bit=\"\" Swap=\"N\" "
                "SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"" +
                mnemonic + "\"/>";
    return text;
}

void writeAccess(const fs::path& file, int rows, const std::string& mnemonic = "m")
{
    // The same rows fill both the Read and the Write sections.
    const std::string section = accessRows(rows, mnemonic);
    writeFile(file, "<EtherNetIP_to_Modbus><Modbus_Read>" + section +
                        "</Modbus_Read><Modbus_Write>" + section +
                        "</Modbus_Write></EtherNetIP_to_Modbus>");
}

void BM_AccessEditorRead100000Rows(benchmark::State& state)
{
    telvan::test::TempDir dir;
    writeAccess(dir / "a.xml", 100000);
    for (auto _ : state) {
        telvan::AccessTables tables = telvan::blankAccessTables();
        const telvan::AccessFileRead report = telvan::readModbusAccessFile(dir / "a.xml", tables);
        // With 100,000 rows in each table, exactly two warnings are expected from the reader, one
        // for the excess rows of each table.
        if (report.warnings.size() != 2)
            state.SkipWithError("the rows beyond 512 were not reported");
    }
    state.counters["maxrss_MB"] = peakMegabytes();
}
BENCHMARK(BM_AccessEditorRead100000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build100000EnabledRules(benchmark::State& state)
{
    telvan::test::TempDir dir;
    writeAccess(dir / "ModbusM_SetAccess.xml", 100000);
    // 100,000 enabled Read and Write rules must make the build report a problem. If it reports
    // none, the benchmark becomes an error.
    for (auto _ : state)
        if (!telvan::buildImages(dir.path()).problem())
            state.SkipWithError("more than 1024 enabled rules did not end the build");
    state.counters["maxrss_MB"] = peakMegabytes();
}
BENCHMARK(BM_Build100000EnabledRules)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DmxDefaultsRead100000Rows(benchmark::State& state)
{
    telvan::test::TempDir dir;
    std::string rows = "<DMX_Default_Values>";
    for (int row = 0; row < 100000; ++row)
        rows += "<Row Default_Value=\"" + std::to_string(row % 256) + "\" Mnemonic=\"Channel " +
                std::to_string(row) + "\"/>";
    writeFile(dir / "DMX_Default_Values.xml", rows + "</DMX_Default_Values>");
    for (auto _ : state) {
        const telvan::DmxDefaultsRead read =
            telvan::readDmxDefaultsFile(dir / "DMX_Default_Values.xml", 512);
        benchmark::DoNotOptimize(read.rows.data());
        if (telvan::buildImages(dir.path()).problem())
            state.SkipWithError("the build failed");
    }
    state.counters["maxrss_MB"] = peakMegabytes();
}
BENCHMARK(BM_DmxDefaultsRead100000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LanguageFile50MB(benchmark::State& state)
{
    telvan::test::TempDir dir;
    std::string file;
    // Reserving space up front stops the string from regrowing while it climbs past 52,428,800
    // bytes.
    file.reserve(50u * 1024u * 1024u + 100);
    for (int line = 0; file.size() < 50u * 1024u * 1024u; ++line)
        file += "STR" + std::to_string(line % 1500) + " = \xB6Text of a rather long line number " +
                std::to_string(line) + " \xB6 /#/ remark\r\n";
    writeFile(dir / "Huge.lng", file);
    telvan::LangStrings strings;
    for (auto _ : state) {
        std::string name = "Huge";
        std::string version;
        telvan::LoadLanguage(strings, dir.path(), name, version);
        benchmark::DoNotOptimize(strings[1499]);
    }
    state.counters["maxrss_MB"] = peakMegabytes();
}
BENCHMARK(BM_LanguageFile50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AccessRead10MBAttribute(benchmark::State& state)
{
    telvan::test::TempDir dir;
    // Three rows in each table, each carrying a 10 MiB mnemonic.
    writeAccess(dir / "a.xml", 3, std::string(10u * 1024u * 1024u, 'w'));
    for (auto _ : state) {
        telvan::AccessTables tables = telvan::blankAccessTables();
        telvan::readModbusAccessFile(dir / "a.xml", tables);
        // Column 13, row 1 of the Read table is where the first mnemonic lands.
        benchmark::DoNotOptimize(tables.read.at(13, 1).size());
    }
    state.counters["maxrss_MB"] = peakMegabytes();
}
BENCHMARK(BM_AccessRead10MBAttribute)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

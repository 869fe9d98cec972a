// The site window's figure: every configuration of a PROJECTS folder of 200, each with full
// tables (512 DMX rows, 512 Read and 512 Write rules) and built images, read as the window reads
// them on opening and on Refresh.
#include "site/SiteList.h"

#include "project/ProjectFolders.h"
#include "update/Evidence.h"

#include "FullProject.h"
#include "base/Paths.h"
#include "image/DeviceImages.h"
#include "model/Configuration.h"

#include <benchmark/benchmark.h>

namespace {

using namespace telvan;
namespace fs = std::filesystem;

constexpr int kConfigurations = 200;

// A probe of every rule of the full project, each answered, as kept evidence.
Evidence fullProbe()
{
    Evidence evidence;
    evidence.line = "192.168.0.20:502 (Modbus TCP)";
    evidence.summary = "Answered: 512, timed out: 0, failed: 0, not sent: 0";
    for (int row = 1; row <= 512; ++row)
        evidence.rules.push_back({.table = AccessTableKind::Read,
                                  .row = row,
                                  .mnemonic = "Point " + std::to_string(row),
                                  .slave = 1 + row % 32,
                                  .asked = "3 (read holding registers), 0 +2",
                                  .outcome = "answered",
                                  .failed = false,
                                  .values = "4660 0x1234; 22136 0x5678",
                                  .timeMs = 4.2,
                                  .counts = std::nullopt});
    return evidence;
}

// 200 full configurations with built images; with `evidence`, a kept probe and run in each.
fs::path makeSite(const fs::path& projects, bool evidence)
{
    for (int index = 0; index < kConfigurations; ++index) {
        const fs::path folder = projects / ("Converter " + std::to_string(index + 1));
        fs::create_directories(folder);
        for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(project().dir / file, folder / file);
        writeDeviceImages(folder, buildImages(folder).images);
        if (evidence) {
            Evidence run = fullProbe();
            run.kind = EvidenceKind::Run;
            keepEvidence(folder, fullProbe(), std::chrono::system_clock::now());
            keepEvidence(folder, run, std::chrono::system_clock::now());
        }
    }
    return projects;
}

const fs::path& siteOfFullConfigurations()
{
    static test::TempDir projects;
    static const fs::path made = makeSite(projects.path(), false);
    return made;
}

const fs::path& siteWithEvidence()
{
    static test::TempDir projects;
    static const fs::path made = makeSite(projects.path(), true);
    return made;
}

void BM_ReadSiteOf200FullConfigurations(benchmark::State& state)
{
    const fs::path& projects = siteOfFullConfigurations();
    for (auto _ : state) {
        const Site site = readSite(projects, builtInTexts());
        if (site.entries.size() != kConfigurations)
            state.SkipWithError("not every configuration was read");
        benchmark::DoNotOptimize(site);
    }
}
BENCHMARK(BM_ReadSiteOf200FullConfigurations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same site with a kept probe and run of every rule in each configuration.
void BM_ReadSiteOf200WithEvidence(benchmark::State& state)
{
    const fs::path& projects = siteWithEvidence();
    for (auto _ : state) {
        const Site site = readSite(projects, builtInTexts());
        if (site.entries.size() != kConfigurations)
            state.SkipWithError("not every configuration was read");
        benchmark::DoNotOptimize(site);
    }
}
BENCHMARK(BM_ReadSiteOf200WithEvidence)->Unit(benchmark::kMillisecond)->UseRealTime();

// The next converter made from the first, in the site of 200: the address proposed against
// every configuration, the files read and copied; the copy is removed after each.
void BM_NewFromInASiteOf200(benchmark::State& state)
{
    const fs::path& projects = siteOfFullConfigurations();
    AppState app;
    app.ProjectsDir = projects;
    for (auto _ : state) {
        if (createConfigurationFrom(app, "Next", projects / "Converter 1"))
            state.SkipWithError("the copy was refused");
        state.PauseTiming();
        fs::remove_all(projects / "Next");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewFromInASiteOf200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

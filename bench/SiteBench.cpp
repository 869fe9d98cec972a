// The site window's figure: every configuration of a PROJECTS folder of 200, each with full
// tables (512 DMX rows, 512 Read and 512 Write rules) and built images, read as the window reads
// them on opening and on Refresh.
#include "site/SiteList.h"

#include "FullProject.h"
#include "base/Paths.h"
#include "image/DeviceImages.h"
#include "model/Configuration.h"

#include <benchmark/benchmark.h>

namespace {

using namespace telvan;
namespace fs = std::filesystem;

constexpr int kConfigurations = 200;

const fs::path& siteOfFullConfigurations()
{
    static test::TempDir projects;
    static const bool made = [] {
        for (int index = 0; index < kConfigurations; ++index) {
            const fs::path folder = projects / ("Converter " + std::to_string(index + 1));
            fs::create_directories(folder);
            for (const char* file :
                 {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
                fs::copy_file(project().dir / file, folder / file);
            writeDeviceImages(folder, buildImages(folder).images);
        }
        return true;
    }();
    (void)made;
    return projects.path();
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

} // namespace

BENCHMARK_MAIN();

// Start-up to the main window shown, on the offscreen platform.
#include "app/ProgramWindows.h"
#include "app/UTelvanoFirmWare.h"

#include "TempDir.h"
#include "TestServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void BM_StartupToMainWindowShown(benchmark::State& state)
{
    telvan::test::TempDir appDir;
    telvan::test::TestServices env;
    for (auto _ : state) {
        telvan::ProgramWindows windows(appDir.path(), env.services());
        windows.mainWindow().show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(windows.mainWindow().isVisible());
    }
    state.counters["rss_MB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

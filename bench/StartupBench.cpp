// Start-up to the main window shown, on the offscreen platform.
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"

#include "TempDir.h"
#include "TestServices.h"

#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// A field of /proc/self/status in kilobytes: VmRSS (resident now) or VmHWM (the peak).
long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

long residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

// Creates every window and shows the main one, as the program's start does.
void startAndShow(const telvan::test::TempDir& appDir, telvan::test::TestServices& env)
{
    telvan::ProgramWindows windows(appDir.path(), env.services());
    windows.mainWindow().show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(windows.mainWindow().isVisible());
}

void BM_StartupToMainWindowShown(benchmark::State& state)
{
    telvan::test::TempDir appDir;
    telvan::test::TestServices env;
    for (auto _ : state)
        startAndShow(appDir, env);
    state.counters["rss_MB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond);

// The yardstick: a bare Qt window with a 513 x 15 table, created and shown the same way. The
// configurator's start-up is to stay within 1.3 times this in the same run.
void BM_BareWindowWithATable(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        auto* table = new QTableWidget(513, 15, &window);
        window.setCentralWidget(table);
        window.resize(800, 600);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}
BENCHMARK(BM_BareWindowWithATable)->Unit(benchmark::kMillisecond);

// A 10 MB language file whose entry 11 is one 9 MB line: the texts are cut, so start-up stays
// quick. Run it on its own to read the peak memory of this case alone.
void BM_StartupWithA10MbLanguageFile(benchmark::State& state)
{
    telvan::test::TempDir appDir;
    std::filesystem::create_directories(appDir / "LANGUAGE");
    std::string file = "STR11 = " + std::string(9'000'000, 'w') + "\n";
    for (int line = 0; file.size() < 10'000'000; ++line)
        file +=
            "STR" + std::to_string(line % 1500) + " = Text number " + std::to_string(line) + "\n";
    telvan::test::writeFile(appDir / "LANGUAGE" / "English.lng", file);
    telvan::test::TestServices env;
    for (auto _ : state)
        startAndShow(appDir, env);
    state.counters["peak_MB"] = static_cast<double>(statusKilobytes("VmHWM:")) / 1024.0;
}
BENCHMARK(BM_StartupWithA10MbLanguageFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

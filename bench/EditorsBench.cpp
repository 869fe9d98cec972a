// The DMX default values editor with a full 512-row file: showing it, and confirming with OK.
#include "app/ProgramWindows.h"
#include "app/UTelvanoFirmWare.h"
#include "editors/DmxDefaultsFile.h"
#include "editors/UDMXDefVal.h"
#include "project/ProjectFolders.h"

#include "ScriptedMessageBoxes.h"
#include "TempDir.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

struct Program
{
    Program()
    {
        std::filesystem::create_directories(appDir / "PROJECTS" / "Full" / "bin");
        std::vector<telvan::DmxChannelRow> rows(512);
        for (std::size_t row = 0; row < rows.size(); ++row)
            rows[row] = {std::to_string(row % 256), "Channel mnemonic " + std::to_string(row + 1)};
        telvan::writeDmxDefaultsFile(appDir / "PROJECTS" / "Full" / "DMX_Default_Values.xml", rows);
        windows =
            std::make_unique<telvan::ProgramWindows>(appDir.path(), telvan::Services{boxes, urls});
        telvan::openConfiguration(windows->mainWindow().state(), "Full");
    }
    telvan::test::TempDir appDir;
    telvan::test::ScriptedMessageBoxes boxes;
    telvan::test::RecordingUrlOpener urls;
    std::unique_ptr<telvan::ProgramWindows> windows;
};

void BM_DmxDefValShowFull(benchmark::State& state)
{
    Program program;
    telvan::TFDMXDefVal& dialog = program.windows->dmxDefVal();
    for (auto _ : state) {
        dialog.show();
        QApplication::processEvents();
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DmxDefValShowFull)->Unit(benchmark::kMillisecond);

void BM_DmxDefValOkFull(benchmark::State& state)
{
    Program program;
    telvan::TFDMXDefVal& dialog = program.windows->dmxDefVal();
    for (auto _ : state) {
        state.PauseTiming();
        dialog.show();
        QApplication::processEvents();
        state.ResumeTiming();
        dialog.Btn_OKClick();
    }
    if (!program.boxes.shown.empty())
        state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_DmxDefValOkFull)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

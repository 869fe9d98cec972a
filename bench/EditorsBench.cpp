// The DMX default values editor with a full 512-row file: showing it, and confirming with OK.
#include "app/DataLocations.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "editors/AccessAnalysisPanel.h"
#include "editors/AccessTableEditor.h"
#include "editors/DataMapView.h"
#include "editors/DmxDefaultsEditor.h"
#include "editors/InsertProfileDialog.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "project/ProjectFolders.h"

#include "TempDir.h"
#include "TestServices.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

// Sets up a temporary application folder with a configuration named "Full", then creates the
// program's windows over it and opens that configuration. The members are declared in this order
// so that appDir and env are constructed before windows and destroyed after it. That keeps the
// folder and the services alive for the whole life of the windows.
struct Program
{
    Program()
    {
        // Creates the configuration folder, with its bin subfolder, before any file is written
        // into it.
        std::filesystem::create_directories(appDir / "PROJECTS" / "Full" / "bin");
        std::vector<telvan::DmxChannelRow> rows(512);
        for (std::size_t row = 0; row < rows.size(); ++row)
            rows[row] = {std::to_string(row % 256), "Channel mnemonic " + std::to_string(row + 1)};
        telvan::writeDmxDefaultsFile(appDir / "PROJECTS" / "Full" / "DMX_Default_Values.xml", rows);
        telvan::AccessTables access = telvan::blankAccessTables();
        // The rules are 1-based, from row 1 to kAccessRuleRows. Each row's values are listed in
        // column order and stored at column index + 1, so element 0 goes to column 1.
        for (int row = 1; row <= telvan::kAccessRuleRows; ++row) {
            const std::string n = std::to_string(row);
            // Thirteen Read values per row, the last one being the mnemonic. The rule number n is
            // repeated in a middle column so that no two rows are identical.
            const std::vector<std::string> read = {"Y",    "1", "Holding Register",  n,  "2",
                                                   "1000", "3", std::to_string(row), "", "Y",
                                                   "N",    "",  "Read rule " + n};
            // Fourteen Write values per row, one more than the Read table, with the mnemonic again
            // last.
            const std::vector<std::string> write = {
                "Y", "2", "Coil Status",       n,   "8", "0", "Y",
                "N", "0", std::to_string(row), "0", "N", "Y", "Write rule " + n};
            for (std::size_t column = 0; column < read.size(); ++column)
                access.read.set(static_cast<int>(column) + 1, row, read[column]);
            for (std::size_t column = 0; column < write.size(); ++column)
                access.write.set(static_cast<int>(column) + 1, row, write[column]);
        }
        // Written only after both tables are completely filled, so the file on disk holds every
        // rule.
        telvan::writeModbusAccessFile(appDir / "PROJECTS" / "Full" / "ModbusM_SetAccess.xml",
                                      access);
        // Copies the shipped profiles recursively into the application folder.
        // BM_InsertProfileToFirstPaint checks later that exactly three of them are listed.
        std::filesystem::copy(std::filesystem::path(TELVAN_SOURCE_DIR) / "data" / "PROFILES",
                              appDir / telvan::kShippedProfilesFolder,
                              std::filesystem::copy_options::recursive);
        // The windows are created only after every file is on disk, so opening "Full" reads the
        // finished project.
        windows = std::make_unique<telvan::ProgramWindows>(appDir.path(), env.services());
        telvan::openConfiguration(windows->mainWindow().state(), "Full");
    }
    telvan::test::TempDir appDir;
    telvan::test::TestServices env;
    std::unique_ptr<telvan::ProgramWindows> windows;
};

// Showing a dialog over the full project: its FormShow and the first layout.
template <class Dialog>
void showFull(benchmark::State& state, Dialog& (telvan::ProgramWindows::*dialogOf)())
{
    // A fresh Program is built for each benchmark, outside the timed loop, and dialogOf selects
    // which dialog is measured. The timed part is show() plus processEvents(). The hide() runs
    // with timing paused, so every iteration starts from a hidden dialog.
    Program program;
    Dialog& dialog = (*program.windows.*dialogOf)();
    for (auto _ : state) {
        dialog.show();
        QApplication::processEvents();
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
    // A message box shown by the test services during the run makes the benchmark report an error
    // instead of a time.
    if (!program.env.boxes.shown.empty())
        state.SkipWithError("a message box was shown");
}

// Pressing OK in a dialog shown over the full project: its checks and the save.
template <class Dialog>
void okFull(benchmark::State& state, Dialog& (telvan::ProgramWindows::*dialogOf)(),
            void (Dialog::*ok)())
{
    // The dialog is shown again before every OK press, with timing paused, because OK may close
    // it. Only the ok member call itself is timed.
    Program program;
    Dialog& dialog = (*program.windows.*dialogOf)();
    for (auto _ : state) {
        state.PauseTiming();
        dialog.show();
        QApplication::processEvents();
        state.ResumeTiming();
        (dialog.*ok)();
    }
    if (!program.env.boxes.shown.empty())
        state.SkipWithError("a message box was shown");
}

void BM_DmxDefValShowFull(benchmark::State& state)
{
    showFull(state, &telvan::ProgramWindows::dmxDefaultsEditor);
}
BENCHMARK(BM_DmxDefValShowFull)->Unit(benchmark::kMillisecond);

void BM_DmxDefValOkFull(benchmark::State& state)
{
    okFull(state, &telvan::ProgramWindows::dmxDefaultsEditor,
           &telvan::DmxDefaultsEditor::Btn_OKClick);
}
BENCHMARK(BM_DmxDefValOkFull)->Unit(benchmark::kMillisecond);

void BM_SetAccessShowFull(benchmark::State& state)
{
    showFull(state, &telvan::ProgramWindows::accessTableEditor);
}
BENCHMARK(BM_SetAccessShowFull)->Unit(benchmark::kMillisecond);

// To the first paint only: the problems, the map and the timing follow it.
void BM_SetAccessShowToFirstPaint(benchmark::State& state)
{
    // grab() renders the dialog at once, so the timed part ends at the first paint. The events
    // queued behind that paint are handled with timing paused.
    Program program;
    telvan::AccessTableEditor& dialog = program.windows->accessTableEditor();
    for (auto _ : state) {
        dialog.show();
        benchmark::DoNotOptimize(dialog.grab().width());
        state.PauseTiming();
        QApplication::processEvents();
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetAccessShowToFirstPaint)->Unit(benchmark::kMillisecond);

// Insert profile over the full table: the profiles read, listed and the first one's rows shown,
// to the dialog's first paint.
void BM_InsertProfileToFirstPaint(benchmark::State& state)
{
    // The editor is shown, and its events processed, once before the loop, so only the opening of
    // the Insert profile dialog is timed.
    Program program;
    telvan::AccessTableEditor& editor = program.windows->accessTableEditor();
    editor.show();
    QApplication::processEvents();
    for (auto _ : state) {
        telvan::InsertProfileDialog* dialog = editor.openInsertProfile();
        benchmark::DoNotOptimize(dialog->grab().width());
        state.PauseTiming();
        // Three is the number of profiles copied from data/PROFILES by Program.
        if (dialog->profiles()->count() != 3)
            state.SkipWithError("the shipped profiles are not listed");
        // The dialog is rejected, and its events handled with timing paused, so each iteration
        // opens a new dialog.
        dialog->reject();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertProfileToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SetAccessOkFull(benchmark::State& state)
{
    okFull(state, &telvan::ProgramWindows::accessTableEditor,
           &telvan::AccessTableEditor::saveAndClose);
}
BENCHMARK(BM_SetAccessOkFull)->Unit(benchmark::kMillisecond);

void BM_SetAccessShowAndPaint10MBMnemonic(benchmark::State& state)
{
    Program program;
    // Replaces Full's access file with a single Read rule. Its twelve leading values come from the
    // list below, and its column 13 holds a 10 MiB text (10 * 1024 * 1024 = 10,485,760
    // characters).
    telvan::AccessTables access = telvan::blankAccessTables();
    const std::vector<std::string> read = {
        "Y", "1", "Holding Register", "0", "2", "1000", "3", "0", "", "Y", "N", ""};
    for (std::size_t column = 0; column < read.size(); ++column)
        access.read.set(static_cast<int>(column) + 1, 1, read[column]);
    access.read.set(13, 1, std::string(10u * 1024u * 1024u, 'w'));
    telvan::writeModbusAccessFile(program.appDir / "PROJECTS" / "Full" / "ModbusM_SetAccess.xml",
                                  access);
    // The file is rewritten before the editor is fetched and shown, so the show runs against the
    // one-rule table with the oversized text.
    telvan::AccessTableEditor& dialog = program.windows->accessTableEditor();
    for (auto _ : state) {
        dialog.show();
        benchmark::DoNotOptimize(dialog.grab().width());
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}
// The iteration count is fixed at three, because each show and paint of the 10 MiB text is costly.
BENCHMARK(BM_SetAccessShowAndPaint10MBMnemonic)->Unit(benchmark::kMillisecond)->Iterations(3);

// One cell edited: the analysis runs again and the map is drawn anew, as the editor does after
// the typing pauses.
void BM_MapRedrawAfterOneEdit(benchmark::State& state)
{
    Program program;
    telvan::AccessTableEditor& dialog = program.windows->accessTableEditor();
    dialog.show();
    // The canvas is sized once, from the map's size right after the first show, and is redrawn in
    // place on every iteration.
    telvan::DataMapView& map = *dialog.analysis().map();
    QImage canvas(map.size(), QImage::Format_ARGB32_Premultiplied);
    telvan::TableGridModel& model = dialog.readGrid().gridModel();
    int edit = 0;
    for (auto _ : state) {
        // Writes 100 to 149 in turn into the position cell of model row 10. Each write differs
        // from the one before, so every setData is a real change. Iteration 50 writes 100 again.
        model.setData(model.index(10, telvan::readcol::kPosition),
                      QString::number(100 + (edit++ % 50)), Qt::EditRole);
        // refreshAnalysis is called directly, instead of waiting for the timer that runs after
        // typing pauses.
        dialog.refreshAnalysis();
        map.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
    dialog.hide();
}
BENCHMARK(BM_MapRedrawAfterOneEdit)->Unit(benchmark::kMillisecond);

// Undoing a row command that moved every rule of a full table (an insert at row 1), then
// redoing it: each a whole-table step.
void BM_UndoAndRedoAFullTableChange(benchmark::State& state)
{
    Program program;
    telvan::AccessTableEditor& dialog = program.windows->accessTableEditor();
    dialog.show();
    // The cursor is put on the first cell, and one insert is made before the loop. Each undo then
    // shifts all 512 rules back and each redo shifts them forward again, so every iteration ends
    // in the same state it started from.
    dialog.readGrid().setCurrentCell(1, 1);
    dialog.insertRowAtCursor();
    for (auto _ : state) {
        dialog.undo();
        dialog.redo();
    }
    dialog.hide();
}
BENCHMARK(BM_UndoAndRedoAFullTableChange)->Unit(benchmark::kMillisecond);

// A 512-row paste from a spreadsheet into the Read table, then its undo: the undo is timed.
void BM_UndoA512RowPaste(benchmark::State& state)
{
    Program program;
    telvan::AccessTableEditor& dialog = program.windows->accessTableEditor();
    dialog.show();
    std::string rows;
    // Builds 512 tab-separated lines of twelve fields each. row % 247 + 1 keeps the second field
    // within 1..247; for example, row 246 gives 247 and row 247 gives 1.
    for (int row = 1; row <= 512; ++row)
        rows += "Y\t" + std::to_string(row % 247 + 1) + "\tCoil Status\t" + std::to_string(row) +
                "\t8\t500\t3\t" + std::to_string(row) + "\t0\tN\tN\tPasted " + std::to_string(row) +
                "\n";
    QApplication::clipboard()->setText(QString::fromStdString(rows));
    telvan::TableGridView& grid = dialog.readGrid();
    for (auto _ : state) {
        state.PauseTiming();
        // The current cell is reset to row 0, column 1 before each paste, because the paste is
        // placed at the current cell. The paste is untimed; only the undo that follows is timed.
        grid.setCurrentIndex(grid.gridModel().index(0, 1));
        dialog.pasteCells();
        state.ResumeTiming();
        dialog.undo();
    }
    dialog.hide();
}
BENCHMARK(BM_UndoA512RowPaste)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform is selected before QApplication is created, so the windows need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any benchmark runs, because each one creates widgets.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

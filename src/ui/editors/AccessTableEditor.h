#pragma once
// The Modbus access table editor: the Read rules or the Write rules, chosen by the DMX direction.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "bench/BenchRunDialog.h"
#include "editors/ProbeDialog.h"
#include "editors/ScanDialog.h"
#include "editors/SimulatorDialog.h"
#include "files/ModbusAccessFile.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QUndoStack;

namespace telvan {

class FindBar;
class InsertProfileDialog;
class SaveProfileDialog;

class AccessAnalysisPanel;
class TableGridModel;
class TableGridView;
class TitlePanel;

class AccessTableEditor : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    void reject() override;
    AccessTableEditor(DialogContext context, QWidget* parent);

    void retranslate() override;
    // Rebuilds both tables from the file and chooses the page, as every showing does.
    void FormShow();
    bool checkTables();
    void saveAndClose();
    void askAndDeleteRow();
    void insertRowAtCursor();
    void copyRowAtCursor();
    void pasteRowAtCursor();
    void undo();
    void redo();
    // Ctrl+F: shows the find field; F3 (or Enter in it): selects the next cell holding its text.
    void showFind();
    bool findNext();
    // The table on the screen as CSV, into `file`; false (said to the user) when it could not
    // be written.
    bool exportCsvFile(const std::filesystem::path& file);
    // Reads `file`, reports what it holds and, when nothing was refused and the user agrees,
    // replaces the table on the screen with it as one step that can be undone.
    bool importCsvFile(const std::filesystem::path& file);
    // The selected cells (or the current one) onto the system clipboard as tab-separated text,
    // the shown columns only, so that rows move to and from a spreadsheet.
    void copyCells();
    // Tab-separated text from the clipboard from the current cell on, as one step; asks before
    // dropping rows beyond the table's end.
    void pasteCells();

    TableGridView& readGrid() const { return *readGrid_; }
    TableGridView& writeGrid() const { return *writeGrid_; }
    // A copy of both tables as they stand in the grids.
    AccessTables tables() const;
    bool readPageActive() const;
    AccessAnalysisPanel& analysis() const { return *analysis_; }
    // Every change since the dialog was shown, as steps to undo and redo.
    QUndoStack& undoStack() const { return *undoStack_; }
    // Recomputes the problems, the map and the timing now (edits do it after a short pause).
    void refreshAnalysis();
    // Selects the cell a problem points at, when its table is on the screen.
    void showProblem(const Problem& problem);
    // "Test on the bus...": the probe dialog for the shown table, beside the editor.
    ProbeDialog* openProbe();
    ProbeDialog* probeDialog() const { return probe_; }
    SimulatorDialog* openSimulator();
    SimulatorDialog* simulatorDialog() const { return simulator_; }
    ScanDialog* openScan();
    BenchRunDialog* openBench();
    BenchRunDialog* benchDialog() const { return bench_; }
    // "Insert profile...": a slave profile's rows after the shown table's rules, one step to undo.
    InsertProfileDialog* openInsertProfile();
    // "Save rows as profile...": the selected rules of the shown table as a profile; nothing but
    // a word to the user when no rule is selected.
    SaveProfileDialog* openSaveProfile();
    // Shows or hides the device's conversion columns (Float_Conv, Operation, Endian, Signed) in
    // both grids; "Show conversions" in the grid's menu.
    void setConversionsShown(bool shown);
    bool conversionsShown() const { return conversionsShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TableGridView* makeGrid(AccessTableKind kind, const char* name);
    void showGridMenu(TableGridView* grid, QPoint position);
    // The table on the screen, and its grid.
    AccessTableKind activeTable() const;
    TableGridView& activeGrid() const;
    // The current row of the active grid; row 1 when none is current.
    int activeRow() const;

    DialogContext context_;
    TitlePanel* title_;
    QTabWidget* pages_;
    QWidget* readPage_;
    QWidget* writePage_;
    TableGridModel* readModel_;
    TableGridModel* writeModel_;
    TableGridView* readGrid_;
    TableGridView* writeGrid_;
    std::vector<QPushButton*> buttons_;
    QSplitter* body_;
    AccessAnalysisPanel* analysis_;
    QTimer* analysisPause_;
    QUndoStack* undoStack_;
    FindBar* findBar_;
    // The communication parameters the timing is estimated with, read at each showing.
    CommParameters parameters_;
    bool conversionsShown_ = false;
    bool copyInRead_ = false;
    bool copyInWrite_ = false;
    QPointer<ProbeDialog> probe_;
    QPointer<SimulatorDialog> simulator_;
    QPointer<ScanDialog> scan_;
    QPointer<BenchRunDialog> bench_;
    // Where the last probe went, and what its Read pass filled, while the editor is open.
    ProbeEndpoint probeEndpoint_;
    std::optional<DataBytes> probeReadArea_;
};

} // namespace telvan

#pragma once
// The DMX default values editor: one row per channel with its default value and mnemonic.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "editors/DmxDefaultsFile.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QUndoStack;
class QTableWidget;

namespace telvan {

class FindBar;

class FrozenColumnTable;
class TitlePanel;

class TFDMXDefVal : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    void reject() override;
    TFDMXDefVal(DialogContext context, QWidget* parent);

    void Set_Lang() override;
    // Fills the grid from ParGen.xml's channel count and DMX_Default_Values.xml.
    void FormShow();
    void Btn_OKClick();
    bool Controllo_dati();

    std::vector<DmxChannelRow> rows() const;
    // Marks every default value that OK would refuse, with the problem as the cell's tool tip.
    void markProblems();

    // Every change since the dialog was shown, as steps to undo and redo (Ctrl+Z, Ctrl+Y).
    QUndoStack& undoStack() const { return *undoStack_; }
    // The rows as CSV into `file`; false (said to the user) when it could not be written.
    bool exportCsvFile(const std::filesystem::path& file);
    // Reads `file`, reports what it holds and, when nothing was refused and the user agrees,
    // replaces the rows with it as one step.
    bool importCsvFile(const std::filesystem::path& file);
    // The selected cells onto the clipboard as tab-separated text; and back from the current
    // cell on, as one step.
    void copyCells();
    void pasteCells();
    // Ctrl+F asks for a text; F3 selects the next cell holding it.
    bool findNext(const QString& text);
    FrozenColumnTable* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRows(const std::vector<DmxChannelRow>& rows);

    DialogContext context_;
    TitlePanel* title_;
    FrozenColumnTable* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QStringList hintGrid_;
    // Puts rows in place as one step, or as an undo or redo of one (`record` false).
    // `cell` names the one cell a typed edit changed, so that edits of it in a row undo as one.
    void changeRows(const std::vector<DmxChannelRow>& rows, bool record, int cell = -1);
    void showGridMenu(QPoint position);

    std::vector<int> markedRows_;
    bool marking_ = false;
    QUndoStack* undoStack_;
    // The rows as the last recorded step left them: what an edit changes from.
    std::vector<DmxChannelRow> shown_;
    FindBar* findBar_ = nullptr;
};

} // namespace telvan

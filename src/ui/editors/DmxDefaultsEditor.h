#pragma once
// The DMX default values editor: one row per channel with its default value and mnemonic.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "files/DmxDefaultsFile.h"

#include <QDialog>

class QPushButton;
class QUndoStack;

namespace telvan {

class FindBar;
class TableGridModel;
class TableGridView;
class TitlePanel;

class DmxDefaultsEditor : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    void reject() override;
    DmxDefaultsEditor(DialogContext context, QWidget* parent);

    void retranslate() override;
    // Fills the grid from ParGen.xml's channel count and DMX_Default_Values.xml.
    void FormShow();
    void Btn_OKClick();
    bool checkValues();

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
    // Ctrl+F opens the find bar; F3 selects the next cell holding its text.
    bool findNext();
    TableGridView* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRows(const std::vector<DmxChannelRow>& rows);

    void showGridMenu(QPoint position);

    DialogContext context_;
    TitlePanel* title_;
    TableGridModel* model_;
    TableGridView* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QUndoStack* undoStack_;
    FindBar* findBar_;
};

} // namespace telvan

/*
 * Tests the DMX default-values dialog with the program fixture, which starts the program and opens
 * project "P" before each test. The helpers reach the dialog's grid and its model, read and write
 * cells in edit role, and drive the find box by its object name. Each test shows the dialog and
 * changes cells, the clipboard or the project files. It then leaves through OK, Cancel, reject or
 * close and checks the grid, the recorded message boxes, the undo stack and DMX_Default_Values.xml
 * on disk. Model row r is channel r+1: column 0 holds the channel number, column 1 the default
 * value and column 2 the mnemonic.
 */
#include "editors/DmxDefaultsEditor.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"

#include "ProgramFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::readFile;
using test::writeFile;

// Each test gets a fresh program and project, so a file written by one test is never seen by the
// next.
class DmxDefaultsEditorTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        openProject("P");
    }
    // The accessors go through the fixture's windows each time, so they always reach the one
    // dialog instance that the test is showing.
    DmxDefaultsEditor& dialog() { return windows->dmxDefaultsEditor(); }
    TableGridView* grid() { return dialog().grid(); }
    TableGridModel& model() { return grid()->gridModel(); }
    int rowCount() { return model().rowCount(); }
    // Reads edit role, not display role, so it gets the full stored text even where the grid shows
    // the text cut short.
    QString cell(int row, int column)
    {
        return model().index(row, column).data(Qt::EditRole).toString();
    }
    void setCell(int row, int column, const QString& text)
    {
        // Goes through the model's setData as a typed edit would, so the change is validated,
        // marked and counted as one undo step.
        model().setData(model().index(row, column), text, Qt::EditRole);
    }
    void select(int row, int column) { grid()->setCurrentIndex(model().index(row, column)); }
    // Puts the text in the dialog's E_Find box and returns whether findNext moved the current cell
    // to a match.
    bool findNext(const QString& text)
    {
        dialog().findChild<QLineEdit*>("E_Find")->setText(text);
        return dialog().findNext();
    }
};

TEST_F(DmxDefaultsEditorTest, NewConfigurationShows512ZeroRowsAndOkWritesThem)
{
    dialog().show();
    // With no channel count in ParGen.xml, all 512 channels are listed.
    ASSERT_EQ(rowCount(), 512);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(511, 0), "512");
    EXPECT_EQ(cell(300, 1), "0");
    EXPECT_EQ(cell(300, 2), "");
    // The channel column is numbering only and cannot be edited.
    EXPECT_FALSE(model().flags(model().index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Default Value");
    EXPECT_EQ(model().headerData(1, Qt::Horizontal, Qt::ToolTipRole),
              "Insert the Default Value for the Channel");
    EXPECT_EQ(model().headerData(2, Qt::Horizontal, Qt::ToolTipRole),
              "Insert a description of the Channel");
    EXPECT_EQ(grid()->columnWidth(2), 250);
    EXPECT_EQ(grid()->rowHeight(0), 22);
    dialog().findChild<QPushButton*>("Btn_OK")->click();
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    // The expected file holds one Row element per channel, with value "0" and an empty mnemonic,
    // and no whitespace between elements. The version comment follows the closing tag.
    std::string expected = "<DMX_Default_Values>";
    for (int row = 0; row < 512; ++row)
        expected += "<Row Default_Value=\"0\" Mnemonic=\"\"/>";
    expected += "</DMX_Default_Values><!--SW_VERSION = 1.000-->";
    EXPECT_EQ(readFile(projectFile("DMX_Default_Values.xml")), expected);
}

TEST_F(DmxDefaultsEditorTest, ChannelCount24ShowsAndRewritesOnly24Rows)
{
    writeFile(projectFile("ParGen.xml"),
              "<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>");
    std::vector<DmxChannelRow> rows(512);
    // row % 256 keeps every value within 0 to 255, so no row is refused. Index 23 gives value "23"
    // and mnemonic "m24".
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = {std::to_string(row % 256), "m" + std::to_string(row + 1)};
    writeDmxDefaultsFile(projectFile("DMX_Default_Values.xml"), rows);
    dialog().show();
    // DMX_Num_Channels 24 cuts the grid to 24 rows, even though the file holds 512.
    ASSERT_EQ(rowCount(), 24);
    EXPECT_EQ(cell(23, 1), "23");
    EXPECT_EQ(cell(23, 2), "m24");
    dialog().Btn_OKClick();
    // After OK only the first 24 rows read back as written. Reading with 512 pads the rest with
    // default-constructed rows, so rows 25 to 512 of the old file are gone.
    rows.resize(24);
    EXPECT_EQ(readDmxDefaultsFile(projectFile("DMX_Default_Values.xml"), 512).rows, [&] {
        std::vector<DmxChannelRow> expected = rows;
        expected.resize(512);
        return expected;
    }());
}

TEST_F(DmxDefaultsEditorTest, BadValueReportsItsRowAndWritesNothing)
{
    dialog().show();
    // 255 is the upper bound and is accepted. Index 6 holds 256 and index 9 a non-number.
    setCell(1, 1, "255");
    setCell(6, 1, "256");
    setCell(9, 1, "x");
    dialog().Btn_OKClick();
    // Only the first bad row is reported, and it is named 1-based: index 6 becomes "row 7". The
    // later bad row at index 9 gets no box of its own.
    EXPECT_EQ(boxes.shown, errors({"Error row 7!! Default Value must be between 0 and 255"}));
    EXPECT_TRUE(dialog().isVisible());
    // With a value refused, no file is created at all.
    EXPECT_FALSE(fs::exists(projectFile("DMX_Default_Values.xml")));
    dialog().reject();
}

TEST_F(DmxDefaultsEditorTest, CancelWritesNothingAndTheNextShowingReadsTheFileAgain)
{
    writeDmxDefaultsFile(projectFile("DMX_Default_Values.xml"), {{"12", "Spot"}});
    const std::string before = readFile(projectFile("DMX_Default_Values.xml"));
    dialog().show();
    EXPECT_EQ(cell(0, 1), "12");
    // The file holds one row, so channel 2 shows the default "0".
    EXPECT_EQ(cell(1, 1), "0");
    setCell(0, 1, "99");
    dialog().findChild<QPushButton*>("Btn_Cancel")->click();
    // Cancel drops the edit to 99 and leaves the file's bytes as they were.
    EXPECT_EQ(readFile(projectFile("DMX_Default_Values.xml")), before);
    dialog().show();
    // Showing the dialog again reloads from disk rather than keeping the cancelled grid.
    EXPECT_EQ(cell(0, 1), "12");
    EXPECT_EQ(cell(0, 2), "Spot");
    dialog().reject();
}

TEST_F(DmxDefaultsEditorTest, MalformedFilesAreReportedAndDefaultsShown)
{
    writeFile(projectFile("ParGen.xml"), "<Par_Gen");
    writeFile(projectFile("DMX_Default_Values.xml"),
              "<DMX_Default_Values><Row Default_Value=\"5\"");
    dialog().show();
    // ParGen.xml is reported before DMX_Default_Values.xml, one box each.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[0].text.find("ParGen.xml"), std::string::npos);
    EXPECT_NE(boxes.shown[1].text.find("DMX_Default_Values.xml"), std::string::npos);
    // Without a readable channel count, all 512 rows come back, and the unreadable defaults file
    // gives zeros.
    EXPECT_EQ(rowCount(), 512);
    EXPECT_EQ(cell(0, 1), "0");
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A character the file cannot hold (pasted from a terminal, say) is refused at the save, with
// the row named; the file stays readable.
TEST_F(DmxDefaultsEditorTest, ACharacterTheFileCannotHoldIsRefusedAtTheSave)
{
    writeDmxDefaultsFile(projectFile("DMX_Default_Values.xml"), {{"1", "kept"}});
    const std::string before = test::readFile(projectFile("DMX_Default_Values.xml"));
    dialog().show();
    // Model row 2 is reported as "Row 3", and the character is named by its code point.
    setCell(2, 2, QString("bell") + QChar(7));
    dialog().Btn_OKClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("Row 3, Mnemonic holds control character (U+0007)"),
              std::string::npos)
        << boxes.shown[0].text;
    EXPECT_TRUE(dialog().isVisible());
    // The refused save leaves the file's bytes unchanged.
    EXPECT_EQ(test::readFile(projectFile("DMX_Default_Values.xml")), before);
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// The channel column once scrolled away with the others.
TEST_F(DmxDefaultsEditorTest, TheChannelColumnStaysWhileTheGridScrollsSideways)
{
    // A narrow dialog plus a 900-pixel mnemonic column forces a horizontal scroll range.
    dialog().resize(300, 337);
    dialog().show();
    grid()->setColumnWidth(2, 900);
    QCoreApplication::processEvents(); // the views lay themselves out
    QScrollBar* sideways = grid()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    // The frozen view is a second table laid over the grid's left edge, inside its frame, and
    // exactly as wide as column 0.
    QTableView* frozen = grid()->frozenView();
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->geometry().left(), grid()->frameWidth());
    EXPECT_EQ(frozen->width(), grid()->columnWidth(0));
    EXPECT_EQ(frozen->model()->headerData(0, Qt::Horizontal).toString(), "Channel");
    // The overlay hides columns 1 and 2, so only the channel numbers show through it.
    for (int column = 1; column < 3; ++column)
        EXPECT_TRUE(frozen->isColumnHidden(column));
    // Scrolling down moves both views together, so each channel stays beside its row.
    grid()->verticalScrollBar()->setValue(22 * 100);
    // 2200 is 100 rows of the 22-pixel row height. Both bars hold the same value, and the top
    // visible row matches in each view.
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 22 * 100);
    EXPECT_EQ(frozen->rowAt(0), grid()->rowAt(0));
    // A cell reached from the right is never left under the frozen column.
    select(100, 2);
    // Moving left from column 2 lands on column 1. The grid must scroll so that column 1's left
    // edge is not hidden under the overlay.
    QTest::keyClick(grid(), Qt::Key_Left);
    EXPECT_EQ(grid()->currentIndex().column(), 1);
    EXPECT_GE(grid()->visualRect(grid()->currentIndex()).left(), grid()->columnWidth(0));
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(DmxDefaultsEditorTest, EveryBadValueIsMarkedAsItIsTyped)
{
    dialog().show();
    // Setting a cell marks it at once, before any save is tried.
    setCell(2, 1, "300");
    setCell(6, 1, "x");
    const auto toolTip = [&](int row) {
        return model().index(row, 1).data(Qt::ToolTipRole).toString();
    };
    for (int row : {2, 6}) {
        ASSERT_NE(model().markAt(row, 1), nullptr) << row;
        EXPECT_EQ(model().markAt(row, 1)->severity, Severity::Error);
        // The tooltip carries the same 1-based row text that the OK check reports, so index 2
        // reads "row 3".
        EXPECT_TRUE(toolTip(row).startsWith(
            QString("Error row %1!! Default Value must be between 0 and 255").arg(row + 1)));
    }
    EXPECT_EQ(model().markAt(3, 1), nullptr);
    // A corrected value removes both the mark and its tooltip.
    setCell(2, 1, "30");
    EXPECT_EQ(model().markAt(2, 1), nullptr);
    EXPECT_TRUE(toolTip(2).isEmpty());
    dialog().reject();
}

} // namespace
} // namespace telvan

#include "lang/Problem.h"

#include <QApplication>
#include <QClipboard>
#include <QUndoStack>

namespace telvan {
namespace {

// Edits, pastes and imports are steps to undo, checked through the file OK writes.
TEST_F(DmxDefaultsEditorTest, EditsPastesAndImportsCanBeUndone)
{
    dialog().show();
    setCell(0, 1, "10"); // an edit
    // Tab splits columns and CRLF splits rows, so the paste fills columns 1 and 2 of model rows 3
    // and 4.
    QApplication::clipboard()->setText("20\tfrom a spreadsheet\r\n30\tsecond\r\n");
    select(3, 1);
    QTest::keyClick(grid(), Qt::Key_V, Qt::ControlModifier); // a paste of two rows
    EXPECT_EQ(cell(3, 1), "20");
    EXPECT_EQ(cell(4, 2), "second");
    // The CSV uses semicolons and puts Mnemonic first. The preview rows come out as value then
    // mnemonic, so columns are matched by header name.
    writeFile(appDir / "dmx.csv", "Mnemonic;Default_Value\r\nimported;99\r\n");
    // The scripted boxes answer the import question with Replace.
    boxes.importAnswers = {ImportChoice::Replace};
    ASSERT_TRUE(dialog().importCsvFile(appDir / "dmx.csv")); // an import
    // The preview offers no Append: the channels are all there is.
    ASSERT_EQ(boxes.previews.size(), 1u);
    EXPECT_TRUE(boxes.previews[0].appendLabel.empty());
    EXPECT_EQ(boxes.previews[0].rows, (std::vector<std::vector<std::string>>{{"99", "imported"}}));
    EXPECT_EQ(cell(0, 1), "99");
    // Replace starts from blank rows, so the pasted 20 at row 3 goes back to "0".
    EXPECT_EQ(cell(3, 1), "0");
    // The edit, the paste and the import are each one undo step.
    EXPECT_EQ(dialog().undoStack().count(), 3);

    dialog().undoStack().undo(); // the import
    // Undoing the import brings back both the edit and the paste underneath it.
    EXPECT_EQ(cell(0, 1), "10");
    EXPECT_EQ(cell(3, 1), "20");
    dialog().undoStack().undo(); // the paste
    EXPECT_EQ(cell(4, 2), "");
    // Redo puts the paste back, so OK saves 10, 20 and "second".
    dialog().undoStack().redo();
    dialog().findChild<QPushButton*>("Btn_OK")->click();
    const DmxDefaultsRead saved = readDmxDefaultsFile(projectFile("DMX_Default_Values.xml"), 512);
    EXPECT_EQ(saved.rows[0].defaultValue, "10");
    EXPECT_EQ(saved.rows[3].defaultValue, "20");
    EXPECT_EQ(saved.rows[4].mnemonic, "second");
}

TEST_F(DmxDefaultsEditorTest, CopyExportAndFind)
{
    dialog().show();
    setCell(1, 2, "Spot pan");
    setCell(7, 2, "Spot tilt");
    select(0, 1);
    // The search is case-insensitive and starts after the current cell, row 0. The first match is
    // "Spot pan" at row 1, then "Spot tilt" at row 7.
    EXPECT_TRUE(findNext("spot"));
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_TRUE(findNext("spot"));
    EXPECT_EQ(grid()->currentIndex().row(), 7);
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(1, 1), grid()->model()->index(2, 2)),
        QItemSelectionModel::ClearAndSelect);
    dialog().copyCells();
    // Each selected row becomes one line with its cells split by tabs. The empty mnemonic of row 2
    // leaves a trailing tab.
    EXPECT_EQ(QApplication::clipboard()->text(), "0\tSpot pan\n0\t\n");
    ASSERT_TRUE(dialog().exportCsvFile(appDir / "dmx.csv"));
    EXPECT_TRUE(
        readFile(appDir / "dmx.csv")
            .starts_with("\"Channel\",\"Default_Value\",\"Mnemonic\"\r\n\"1\",\"0\",\"\"\r\n"
                         "\"2\",\"0\",\"Spot pan\"\r\n"));
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(DmxDefaultsEditorTest, TheCloseButtonAsksBeforeChangesGoAndFindSaysWhatItFound)
{
    dialog().show();
    setCell(1, 2, "Spot pan");
    EXPECT_TRUE(findNext("spot"));
    EXPECT_TRUE(findNext("spot"));
    // Only row 1 matches, so the second search wraps round to it and the label says so.
    EXPECT_EQ(dialog().findChild<QLabel*>("L_FindResult")->text(), "continued from the top");
    EXPECT_FALSE(findNext("absent"));
    EXPECT_EQ(dialog().findChild<QLabel*>("L_FindResult")->text(), "not found");

    boxes.unsavedAnswers = {UnsavedChoice::KeepEditing};
    // KeepEditing makes close return false and keeps the dialog open with its edits.
    EXPECT_FALSE(dialog().close());
    EXPECT_TRUE(dialog().isVisible());
    boxes.unsavedAnswers = {UnsavedChoice::Discard};
    EXPECT_TRUE(dialog().close());
    EXPECT_EQ(boxes.shown.size(), 2u);
    // Discard closes without writing, so no file exists.
    EXPECT_FALSE(fs::exists(projectFile("DMX_Default_Values.xml")));
}

} // namespace
} // namespace telvan

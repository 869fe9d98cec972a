/*
 * Drives the access-table editor dialog through ProgramFixture with GoogleTest and QtTest. Each
 * test writes ModbusM_SetAccess.xml, and sometimes ParGen.xml, into project "P", shows the dialog,
 * and acts through its buttons, grid model, keys, find field or system clipboard. It then checks
 * grid cells, the boxes the fixture records in boxes.shown, and the file OK writes. Message boxes
 * take their answers in order from the queues boxes.answers, unsavedAnswers and importAnswers, and
 * behaviour switches come from settings in the main window's state. In grid.cell(column, row), row
 * 0 is the heading row and column 0 holds row numbers, so grid row n is model row n - 1.
 */
#include "editors/AccessTableEditor.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"

#include "ProgramFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::readFile;
using test::ShownBox;
using test::writeFile;

// Builds one Modbus_Read row element for a given slave, type and Enable flag, with every other
// attribute fixed. Its Mnemonic is "r" plus the slave, which the paste and find tests look for
// later.
std::string readRow(const std::string& slave, const std::string& type = "Holding Register",
                    const std::string& enable = "Y")
{
    return "<row Enable=\"" + enable + "\" Slave_ID=\"" + slave + "\" Type=\"" + type +
           "\" Address=\"0\" NPoint=\"1\" PollTime=\"100\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
           "Swap=\"N\" "
           "SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"r" +
           slave + "\"/>";
}

// Fixture shared by every test below, including the analysis, undo and Enter subclasses; each test
// gets a fresh program with project "P" open.
class AccessTableEditorTest : public ProgramFixture
{
protected:
    // The program must be started before a project can be opened, so the order of these two calls
    // matters.
    void SetUp() override
    {
        start();
        openProject("P");
    }
    // The same dialog object is returned on every call, so one test can show, reject and show it
    // again and see what persists across showings.
    AccessTableEditor& dialog() { return windows->accessTableEditor(); }
    // Writes a complete access file with both sections and no version comment; the Write section
    // is empty unless rows are passed.
    void writeAccess(const std::string& read, const std::string& write = "")
    {
        writeFile(projectFile("ModbusM_SetAccess.xml"),
                  "<EtherNetIP_to_Modbus><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" +
                      write + "</Modbus_Write></EtherNetIP_to_Modbus>");
    }
    // The tab widget holding the Read page at index 0 and the Write page at index 1, as the
    // visibility checks below rely on.
    QTabWidget* pages() { return dialog().findChild<QTabWidget*>("PageControl1"); }
    // Buttons are found by object name, so a renamed button breaks every test that clicks it.
    void click(const char* button) { dialog().findChild<QPushButton*>(button)->click(); }
};

// With no access file, the dialog opens on blank tables, and OK writes a file with two empty
// sections.
TEST_F(AccessTableEditorTest, NewConfigurationShowsBlankRulesAndOkWritesEmptySections)
{
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    // The count is one heading row plus 512 rule rows; row 512 shows its number in column 0.
    EXPECT_EQ(grid.RowCount(), 513);
    EXPECT_EQ(grid.ColCount(), 13);        // the topic column is hidden
    EXPECT_EQ(grid.NumHiddenColumns(), 5); // and the four conversion columns
    EXPECT_TRUE(grid.isColumnHidden(12));
    EXPECT_EQ(grid.cell(0, 512), "512");
    // Model row 511 is grid row 512; a blank rule still shows Enable as checked, matching the "Y"
    // a newly inserted row gets.
    EXPECT_EQ(grid.gridModel().index(511, 1).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(3, 0), "Type");
    EXPECT_EQ(grid.gridModel().headerData(13, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Insert the Description of Modbus Rule");
    EXPECT_EQ(grid.columnWidth(3), 115);
    EXPECT_EQ(dialog().writeGrid().ColCount(), 15);
    EXPECT_TRUE(pages()->isTabVisible(0));
    EXPECT_FALSE(pages()->isTabVisible(1));
    click("Btn_OK");
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    // Empty sections are written as self-closing elements, followed by the version comment that
    // writeAccess does not add.
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")),
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></"
              "EtherNetIP_to_Modbus><!--SW_VERSION = 1.000-->");
}

// A ParGen.xml with DMX_DMX 0 shows only the Write page, yet OK still validates the hidden Read
// table. Slave 300 there refuses the save with an error, keeps the dialog open and leaves the file
// byte for byte as it was.
TEST_F(AccessTableEditorTest, InputDirectionShowsOnlyWriteButStillChecksRead)
{
    writeFile(projectFile("ParGen.xml"), "<Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen>");
    writeAccess(readRow("300"));
    const std::string before = readFile(projectFile("ModbusM_SetAccess.xml"));
    dialog().show();
    EXPECT_FALSE(pages()->isTabVisible(0));
    EXPECT_TRUE(pages()->isTabVisible(1));
    EXPECT_FALSE(dialog().readPageActive());
    click("Btn_OK");
    EXPECT_EQ(boxes.shown,
              errors({"Error row 1!! [Modbus Read] Slave ID must be between 1 and 247"}));
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), before);
    // The dialog stays open after the refused OK, so it is closed here with reject.
    dialog().reject();
}

// A full 512-row file in both tables must come back byte for byte after show and OK. The file has
// the version comment that OK appends.
TEST_F(AccessTableEditorTest, AFullFileRoundTripsThroughShowAndOk)
{
    std::string read;
    std::string write;
    // The values vary by row: every fifth Read rule is disabled, row % 247 + 1 keeps Slave IDs
    // within 1..247, and row % 1400 keeps positions below 1400. The &quot; entities check that
    // quotes in a Mnemonic are read and escaped again the same way.
    for (int row = 1; row <= 512; ++row) {
        const std::string n = std::to_string(row);
        read += "<row Enable=\"" + std::string(row % 5 ? "Y" : "N") + "\" Slave_ID=\"" +
                std::to_string(row % 247 + 1) + "\" Type=\"Coil Status\" Address=\"" + n +
                "\" NPoint=\"8\" PollTime=\"" + n + "\" MaxError=\"3\" Position=\"" +
                std::to_string(row % 1400) +
                "\" Bit=\"2\" Swap=\"Y\" SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"Read &quot;" +
                n + "&quot;\"/>";
        write += "<row Enable=\"Y\" Slave_ID=\"" + std::to_string(row % 247 + 1) +
                 "\" Type=\"Holding Register\" Address=\"" + n +
                 "\" NPoint=\"2\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"" +
                 std::string(row % 2 ? "Y" : "N") + "\" MaxError=\"0\" Position=\"" +
                 std::to_string(row % 1400) +
                 "\" Bit=\"\" Swap=\"N\" SwapWord=\"Y\" Mnemonic=\"Write " + n + "\"/>";
    }
    writeFile(projectFile("ModbusM_SetAccess.xml"),
              "<EtherNetIP_to_Modbus><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" +
                  write + "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.000-->");
    const std::string before = readFile(projectFile("ModbusM_SetAccess.xml"));
    dialog().show();
    EXPECT_TRUE(boxes.shown.empty());
    click("Btn_OK");
    // The streamed text is evaluated only when the expectation fails, and then boxes.shown has at
    // least one entry to print.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), before);
}

// Copy, paste, insert and delete act on the grid's current row. The queued answers decide each
// question, and boxes.shown records every box in order.
TEST_F(AccessTableEditorTest, RowButtonsActOnTheCurrentRow)
{
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    grid.setCurrentCell(2, 2);
    // Pasting before any copy gives the first recorded error and changes nothing.
    click("Btn_PasteRow");
    click("Btn_CopyRow");
    EXPECT_EQ(windows->mainWindow().state().RowClipboard.size(), 17u); // hidden cells too
    grid.setCurrentCell(2, 3);
    // Row 3 already holds rule 3, so the paste asks to overwrite it; the queued true lets it go
    // ahead and row 2's Mnemonic r2 lands in row 3.
    boxes.answers = {true};
    click("Btn_PasteRow");
    EXPECT_EQ(grid.cell(13, 3), "r2");
    grid.setCurrentCell(2, 10);
    // Row 10 is blank, so no question is asked and no queued answer is used.
    click("Btn_PasteRow"); // a blank rule: nothing asked
    EXPECT_EQ(grid.cell(2, 10), "2");

    grid.setCurrentCell(2, 1);
    // Inserting at row 1 adds a blank enabled row there and pushes rule 1 down to row 2.
    click("Btn_InsRow");
    EXPECT_EQ(grid.cell(1, 1), "Y");
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(2, 2), "1");

    // The first delete is answered false and keeps the blank row. The second is answered true,
    // deletes it, and rule 1 moves back up.
    boxes.answers = {false, true};
    click("Btn_DelRow");
    EXPECT_EQ(grid.cell(2, 2), "1");
    click("Btn_DelRow");
    EXPECT_EQ(grid.cell(2, 1), "1");
    grid.setCurrentCell(2, 512);
    boxes.answers = {true};
    // Deleting the last row leaves row 512 blank instead of shrinking the table.
    click("Btn_DelRow");
    EXPECT_EQ(grid.cell(1, 512), "");
    EXPECT_EQ(
        boxes.shown,
        (std::vector<ShownBox>{
            {ShownBox::Kind::Error, "Error!!! Copy a valid row before Paste it"},
            {ShownBox::Kind::Question, "Row Already used. Do you want to overwrite the values?"},
            {ShownBox::Kind::Question, "Are you sure to delete the Row number 1"},
            {ShownBox::Kind::Question, "Are you sure to delete the Row number 1"},
            {ShownBox::Kind::Question, "Are you sure to delete the Row number 512"}}));
    dialog().reject();
}

// The row clipboard does not outlive a showing: a copy made before reject cannot be pasted after
// the dialog is shown again.
TEST_F(AccessTableEditorTest, CopiesFromAnEarlierShowingAreNotPasted)
{
    writeAccess(readRow("1"));
    dialog().show();
    dialog().readGrid().setCurrentCell(2, 1);
    click("Btn_CopyRow");
    dialog().reject();
    dialog().show();
    dialog().readGrid().setCurrentCell(2, 5);
    click("Btn_PasteRow");
    EXPECT_EQ(boxes.shown, errors({"Error!!! Copy a valid row before Paste it"}));
    dialog().reject();
}

// Return on the grid only moves the cursor when JumpFieldTables is set. From the last displayed
// column, row 5 goes to column 1 of row 6, and the next Return steps one column right.
TEST_F(AccessTableEditorTest, EnterJumpsWhenTheOptionIsOn)
{
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    grid.setCurrentCell(12, 5); // Mnemonic, the last displayed column
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentRow(), 5); // option off: the grid keeps its cell
    windows->mainWindow().state().settings.JumpFieldTables = true;
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 6);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), 2);
    dialog().reject();
}

// The header double click is emitted directly. Without DoubleClickAutoSize the Mnemonic column
// keeps its width of 120; with it, the column widens to fit the long description.
TEST_F(AccessTableEditorTest, HeaderDoubleClickFitsTheColumnWithTheOption)
{
    writeAccess(readRow("1") +
                "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" "
                "PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"A much longer "
                "description of this Modbus rule than the column shows\"/>");
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    QHeaderView* header = grid.horizontalHeader();
    emit header->sectionDoubleClicked(13);
    EXPECT_EQ(grid.columnWidth(13), 120);
    windows->mainWindow().state().settings.DoubleClickAutoSize = true;
    emit header->sectionDoubleClicked(13);
    EXPECT_GT(grid.columnWidth(13), 300);
    dialog().reject();
}

// Two kinds of bad file each give exactly one box while the dialog still opens. A row missing its
// Type names the file, table, row and attribute, and the rows before it stay loaded. A file that
// is not XML gives a parse message.
TEST_F(AccessTableEditorTest, UnreadableFilesAreReportedAndTheDialogOpens)
{
    writeAccess(readRow("1") + "<row Enable=\"Y\" Slave_ID=\"2\"/>");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with(
        "ModbusM_SetAccess.xml, Modbus_Read row 2: the attribute is missing: Type"));
    EXPECT_EQ(dialog().readGrid().cell(2, 1), "1");
    EXPECT_TRUE(dialog().isVisible());
    dialog().reject();

    boxes.shown.clear();
    writeFile(projectFile("ModbusM_SetAccess.xml"), "not xml");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("not well-formed"), std::string::npos);
    dialog().reject();
    // Rejecting after a failed load never writes the access file.
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), "not xml");
}

// QAbstractItemModelTester in Fatal mode checks the model's consistency for as long as it lives,
// including the edits below.
TEST_F(AccessTableEditorTest, ModelCheckBoxesAndRowSelection)
{
    dialog().show();
    TableGridModel& model = dialog().readGrid().gridModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Column 10 is a check-box column like Enable in column 1: Checked is stored as "Y" and
    // Unchecked as "N". tables().read.at takes column first and a 1-based row.
    EXPECT_TRUE(model.setData(model.index(0, 10), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(dialog().tables().read.at(10, 1), "Y");
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(dialog().tables().read.at(1, 1), "N");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // Model rows past the 512 rules give no data.
    EXPECT_FALSE(model.data(model.index(600, 1), Qt::DisplayRole).isValid());

    TableGridView& grid = dialog().readGrid();
    // A click on a row's number cell selects the whole row. currentRow reports grid rows, so model
    // row 2 gives 3.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(model.index(2, 0)).center());
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(grid.currentRow(), 3);
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Qt's warnings while a test runs.
class WarningCatcher
{
public:
    // Installs the catching handler and keeps the handler it replaces; the destructor puts that
    // one back, so catching lasts for the catcher's scope.
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    // The list is a function-local static so that the static handler, which has no object, can
    // reach it. It outlives each test, so callers clear it first.
    static QStringList& caught()
    {
        static QStringList warnings;
        return warnings;
    }

private:
    // Only warnings are recorded. Other message types are dropped while the catcher is installed
    // and are not passed on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            caught() << text;
    }
    QtMessageHandler previous_;
};

// One parameter set: where the cell editor opens and where a single Enter must leave the cursor.
// name becomes the test-name suffix.
struct EnterCase
{
    const char* name;
    int column, row;         // where the cell editor opens (displayed column)
    int nextColumn, nextRow; // where Enter must move, exactly once
};

// Combines the editor fixture with GoogleTest parameters so that each EnterCase runs the same
// steps.
class EnterInAnOpenEditorTest : public AccessTableEditorTest,
                                public ::testing::WithParamInterface<EnterCase>
{};

// Enter with an open editor once moved two or three cells and made Qt warn.
TEST_P(EnterInAnOpenEditorTest, CommitsTheCellAndMovesOnce)
{
    // The jump option is set before show so that the dialog sees it from the start.
    windows->mainWindow().state().settings.JumpFieldTables = true;
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    // Focus is given to the grid so that F2 and the key clicks reach it.
    grid.setFocus();
    grid.setCurrentCell(GetParam().column, GetParam().row);
    // The static list is cleared before the catcher is installed, so only warnings raised from
    // here on count.
    WarningCatcher::caught().clear();
    const WarningCatcher catcher;
    // F2 opens the cell editor, which the grid reports as the index widget of the current cell.
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = grid.indexWidget(grid.currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    // Draining the event queue here lets any deferred commit or move happen before the position is
    // checked.
    QCoreApplication::processEvents(); // a queued second commit would run here
    EXPECT_EQ(grid.currentColumn(), GetParam().nextColumn);
    EXPECT_EQ(grid.currentRow(), GetParam().nextRow);
    EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr);
    // The typed 7 must be committed to the cell the editor was on. logicalColumn maps the
    // displayed column to the column cell() takes.
    EXPECT_NE(grid.cell(grid.logicalColumn(GetParam().column), GetParam().row).find('7'),
              std::string::npos);
    EXPECT_TRUE(WarningCatcher::caught().isEmpty())
        << WarningCatcher::caught().join('\n').toStdString();
    // The editor closed, Enter moves exactly once as well.
    QTest::keyClick(&grid, Qt::Key_Return);
    // Row and column are folded into one number (row * 100 + column) so that a single comparison
    // checks both. In the SlaveId case the second Enter must go from (3, 5) to (4, 5), that is
    // 504; every next column in the cases has a column to its right.
    EXPECT_EQ(grid.currentRow() * 100 + grid.currentColumn(),
              GetParam().nextRow * 100 + GetParam().nextColumn + 1);
    dialog().reject();
}

// The cases move right within a row, from the last displayed column to the next row, and from the
// last cell of row 512 back to row 1.
INSTANTIATE_TEST_SUITE_P(Cells, EnterInAnOpenEditorTest,
                         ::testing::Values(EnterCase{"SlaveId", 2, 5, 3, 5},
                                           EnterCase{"LastColumn", 12, 5, 1, 6},
                                           EnterCase{"LastColumnOfLastRow", 12, 512, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ParGen.xml without its closing tag gives one parse error ending with the file's path. The Read
// page stays visible, unlike the well-formed DMX_DMX 0 file above.
TEST_F(AccessTableEditorTest, ABrokenParGenIsReportedAndTheReadTableShown)
{
    writeFile(projectFile("ParGen.xml"), "<Par_Gen><DMX_DMX>0</DMX_DMX>");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("This file is not well-formed XML: line 1, "))
        << boxes.shown[0].text;
    EXPECT_TRUE(boxes.shown[0].text.ends_with(projectFile("ParGen.xml").string()));
    EXPECT_TRUE(pages()->isTabVisible(0));
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A row command once sent thousands of single-cell signals, each repainting the grid.
TEST_F(AccessTableEditorTest, ARowCommandIsOneRangedChange)
{
    // Each row command must reach the grid as one ranged change instead of a signal per cell; the
    // model tester checks those signals stay consistent.
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    QAbstractItemModelTester tester(&grid.gridModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changes(&grid.gridModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&grid.gridModel(), &QAbstractItemModel::rowsInserted);
    grid.setCurrentCell(2, 2);
    click("Btn_InsRow");
    // Inserting at grid row 2 raises one rowsInserted; argument 1 is its first model row, 1.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(grid.currentRow(), 2); // the cursor stays on the new row
    ASSERT_EQ(changes.size(), 1);
    // The one dataChanged covers the inserted row to the last model row (1 to 511) and all 18
    // model columns (0 to 17), because every row below the insert moves down.
    EXPECT_EQ(changes[0][0].toModelIndex(), grid.gridModel().index(1, 0));
    EXPECT_EQ(changes[0][1].toModelIndex(), grid.gridModel().index(511, 17));
    EXPECT_EQ(grid.cell(2, 3), "2");
    EXPECT_EQ(grid.cell(2, 2), "");
    changes.clear();
    boxes.answers = {true};
    // Deleting the same row, confirmed by the queued answer, is also one dataChanged, and rule 2
    // moves back up to row 2.
    click("Btn_DelRow");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(grid.cell(2, 2), "2");
    dialog().reject();
}

} // namespace
} // namespace telvan

#include "analysis/BusTiming.h"
#include "editors/AccessAnalysisPanel.h"
#include "editors/DataMapView.h"
#include "editors/ProblemsPanel.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

namespace telvan {
namespace {

// Builds an enabled Holding Register rule of two points, which takes 4 bytes at Position. The poll
// time can be chosen, and the Mnemonic is "m" plus the slave.
std::string rowAt(const std::string& slave, const std::string& position, const char* poll = "5000")
{
    return "<row Enable=\"Y\" Slave_ID=\"" + slave +
           "\" Type=\"Holding Register\" Address=\"0\" NPoint=\"2\" PollTime=\"" + poll +
           "\" MaxError=\"0\" Position=\"" + position +
           "\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"m" + slave + "\"/>";
}

// Fixture for the analysis shown beside the grid: the problems panel, the data map and the timing
// line.
class AccessAnalysisTest : public AccessTableEditorTest
{
protected:
    ProblemsPanel& panel() { return *dialog().analysis().problemsPanel(); }
    // The editor shown, with its analysis, which follows the first paint.
    void showAnalysed()
    {
        dialog().show();
        // Processing events lets the paint happen and then the analysis that follows it, before
        // any check reads the results.
        QApplication::processEvents();
    }
    // True when the problems panel lists the given message on the given 1-based rule row.
    bool listed(Msg message, int row)
    {
        const auto& problems = panel().problems();
        return std::any_of(problems.begin(), problems.end(), [&](const Problem& problem) {
            return problem.message == message && problem.row == row;
        });
    }
};

// Problems from both tables are listed, sorted and counted in the tab title, marked on their
// cells, and reachable by double click. An edit rechecks them.
TEST_F(AccessAnalysisTest, EveryProblemOfBothTablesIsListedMarkedAndReachable)
{
    // Read row 1: slave 300; rows 2 and 3 fill the same bytes; Write row 1 (hidden): no type.
    writeAccess(rowAt("300", "0") + rowAt("2", "10") + rowAt("3", "12"),
                "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"\" Address=\"0\" NPoint=\"1\" "
                "PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" Position=\"0\" "
                "Bit=\"\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>");
    showAnalysed();
    EXPECT_TRUE(listed(Msg::AccessReadSlaveId, 1));
    // Row 2 at Position 10 takes bytes 10 to 13 and row 3 at 12 takes 12 to 15, so they overlap on
    // bytes 12 and 13. The problem is listed under row 2 only.
    EXPECT_TRUE(listed(Msg::OverlapFills, 2));
    EXPECT_FALSE(listed(Msg::OverlapFills, 3)); // the overlap once, by both its rows
    EXPECT_TRUE(listed(Msg::AccessWriteType, 1));
    QAbstractItemModel* list = panel().list()->model();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Errors first, then warnings; tables and columns by their headings.
    EXPECT_EQ(list->index(0, 0).data().toString(), "Error");
    EXPECT_EQ(list->index(1, 0).data().toString(), "Error");
    // The panel's list rows follow the order of problems(), so the same index gives the matching
    // Problem.
    for (int item = 0; item < list->rowCount(); ++item) {
        const Problem& problem = panel().problems()[static_cast<std::size_t>(item)];
        if (problem.message == Msg::AccessWriteType) {
            EXPECT_EQ(list->index(item, 1).data().toString(), "Modbus Write (hidden table)");
            EXPECT_EQ(list->index(item, 3).data().toString(), "Type");
        }
        if (problem.message == Msg::OverlapFills) {
            EXPECT_EQ(list->index(item, 3).data().toString(), "Position");
            EXPECT_EQ(list->index(item, 4).data().toString(),
                      "Rows 2 and 3 both fill bytes 12\u201313");
        }
    }
    const QString title = dialog().analysis().tabs()->tabText(0);
    EXPECT_TRUE(
        title.startsWith("Problems (2 errors, 1 warning; 1 in the hidden table Modbus Write"))
        << title.toStdString();

    // The cell is framed and says why; a double click on the problem selects it.
    TableGridView& grid = dialog().readGrid();
    // markAt takes model coordinates; model row 0 is rule 1, which has Slave ID 300.
    const TableGridModel::CellMark* mark = grid.gridModel().markAt(0, readcol::kSlaveId);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->severity, Severity::Error);
    EXPECT_EQ(grid.gridModel().index(0, readcol::kSlaveId).data(Qt::ToolTipRole).toString(),
              "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247");
    grid.setCurrentCell(1, 9);
    // Column 4 of list row 0, the first error (the Slave ID), is double-clicked, and the grid's
    // current index moves to that cell.
    emit panel().list()->doubleClicked(list->index(0, 4));
    EXPECT_EQ(grid.currentIndex(), grid.gridModel().index(0, readcol::kSlaveId));
    // One in the hidden table says why it cannot be shown.
    emit panel().list()->doubleClicked(list->index(1, 4));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("This problem is in the table Modbus Write"));
    boxes.shown.clear();

    // An edit is checked again once the typing pauses.
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "1", Qt::EditRole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(Msg::AccessReadSlaveId, 1); }, 2000));
    EXPECT_EQ(grid.gridModel().markAt(0, readcol::kSlaveId), nullptr);
    dialog().reject();
}

// A bit rule that takes part of a byte names its bits; the saved picture has a title above the
// map and its legend.
TEST_F(AccessAnalysisTest, TheMapNamesBitsAndSavesATitledPicture)
{
    // A coil rule of 5 points starting at bit 3 of byte 45 fills bits 3 to 7 of that byte, and the
    // tooltip names them.
    writeAccess("<row Enable=\"Y\" Slave_ID=\"4\" Type=\"Coil Status\" Address=\"0\" "
                "NPoint=\"5\" PollTime=\"5000\" MaxError=\"0\" Position=\"45\" Bit=\"3\" "
                "Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"Relays\"/>");
    showAnalysed();
    DataMapView& map = *dialog().analysis().map();
    EXPECT_TRUE(map.toolTipFor(45).contains("bits 3\u20137: row 1: Coil Status, slave 4"))
        << map.toolTipFor(45).toStdString();
    map.setHighlightedRow(1);
    const QString file = QString::fromStdString((appDir / "map.png").string());
    // With a title, the saved picture is 28 pixels taller than the map itself.
    ASSERT_TRUE(map.savePicture(file, "Data map - P - Modbus Read"));
    const QImage picture(file);
    EXPECT_EQ(picture.height(), map.sizeHint().height() + 28);
    EXPECT_EQ(map.highlightedRow(), 1); // the screen keeps its pick
    dialog().reject();
}

// A rule that asks for bytes past the end is marked after the last byte and named under the grid.
TEST_F(AccessAnalysisTest, BytesPastTheAreaAreMarkedWithTheirRow)
{
    // Row 2 at 1498 needs bytes 1498 to 1501, but the area ends at byte 1499, so 2 bytes fall past
    // the end. The overflow line names them, and byte 1499 lists row 2.
    writeAccess(rowAt("1", "0") + rowAt("2", "1498"));
    showAnalysed();
    DataMapView& map = *dialog().analysis().map();
    EXPECT_EQ(map.overflowText(),
              "Past byte 1499, where the data area ends: row 2 asks for 2 bytes more");
    EXPECT_EQ(map.rowsAt(1499), std::vector<int>{2});
    const QImage shown = map.grab().toImage();
    const QRect last(DataMapView::kMargin + 49 * DataMapView::kCellWidth,
                     DataMapView::kMargin / 2 + 29 * DataMapView::kCellHeight,
                     DataMapView::kCellWidth, DataMapView::kCellHeight);
    EXPECT_EQ(shown.pixelColor(last.right() + 6, last.center().y()), QColor(0xD0, 0x10, 0x10));
    TableGridModel& model = dialog().readGrid().gridModel();
    const int before = map.sizeHint().height();
    // Moving row 2 to 1000 clears the overflow text after the delayed recheck, and the map needs
    // less height without the overflow line.
    model.setData(model.index(1, readcol::kPosition), "1000", Qt::EditRole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return map.overflowText().isEmpty(); }, 2000));
    EXPECT_LT(map.sizeHint().height(), before);
    dialog().reject();
}

// The device's conversions: hidden until asked for, offered as the values the device knows, kept on
// save, and a value it does not know is a warning on its cell; a row that looks enabled but that
// the device would not run is one too.
TEST_F(AccessAnalysisTest, ConversionsAreShownOnRequestKeptAndChecked)
{
    // Rule 1 has a float conversion whose Operation "X 3" the device does not know, which gives a
    // warning; rule 2 has no conversion.
    writeAccess("<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Input Register\" Address=\"0\" "
                "NPoint=\"2\" PollTime=\"5000\" MaxError=\"0\" Position=\"0\" Bit=\"\" "
                "Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" Float_Conv=\"Y\" Operation=\"X 3\" "
                "Endian=\"LITTLE\" Mnemonic=\"Flow\"/>" +
                rowAt("2", "10"));
    showAnalysed();
    TableGridView& grid = dialog().readGrid();
    EXPECT_TRUE(grid.isColumnHidden(readcol::kFloatConv));
    EXPECT_TRUE(grid.isColumnHidden(readcol::kTopic));
    // Showing conversions unhides the four columns starting at kFloatConv, while the topic column
    // stays hidden.
    dialog().setConversionsShown(true);
    for (int column = readcol::kFloatConv; column < readcol::kFloatConv + 4; ++column)
        EXPECT_FALSE(grid.isColumnHidden(column));
    EXPECT_TRUE(grid.isColumnHidden(readcol::kTopic));
    const int operation = readcol::kFloatConv + 1;
    EXPECT_EQ(grid.gridModel().headerData(operation, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Operation");
    const std::vector<std::string> offered =
        columnItems(accessColumns(AccessTableKind::Read)[operation].items);
    EXPECT_EQ(offered.size(), 16u); // none set, then the device's fifteen operations
    EXPECT_EQ(offered[7], "X 100");
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(Msg::ConversionUnknown, 1); }, 2000));

    TableGridModel& model = grid.gridModel();
    model.setData(model.index(0, operation), "X 100", Qt::EditRole);
    // " Y" with a leading space looks enabled but is not plain "Y", so rule 2 is warned as not
    // sent to the device. It is set back to "Y" before OK.
    model.setData(model.index(1, readcol::kEnable), " Y", Qt::EditRole);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !listed(Msg::ConversionUnknown, 1) && listed(Msg::NotSentToDevice, 2); },
        2000));
    model.setData(model.index(1, readcol::kEnable), "Y", Qt::EditRole);
    click("Btn_OK");
    const std::string saved = readFile(projectFile("ModbusM_SetAccess.xml"));
    // The chosen conversion values are saved together and in this attribute order.
    EXPECT_NE(saved.find("Float_Conv=\"Y\" Operation=\"X 100\" Endian=\"LITTLE\""),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("Signed="), std::string::npos); // never set, never written
}

TEST_F(AccessAnalysisTest, TheMapFollowsTheRulesAndTheSelection)
{
    // Rules at 0, 2 and 40 take 4 bytes each, so bytes 2 and 3 are shared by rules 1 and 2, and
    // byte 44 is free.
    writeAccess(rowAt("1", "0") + rowAt("2", "2") + rowAt("3", "40"));
    showAnalysed();
    DataMapView& map = *dialog().analysis().map();
    EXPECT_EQ(map.rowsAt(0), std::vector<int>{1});
    EXPECT_EQ(map.rowsAt(3), (std::vector<int>{1, 2})); // rows 1 and 2 share bytes 2 and 3
    EXPECT_EQ(map.rowsAt(40), std::vector<int>{3});
    EXPECT_TRUE(map.rowsAt(44).empty());
    EXPECT_TRUE(map.toolTipFor(40).contains("row 3: Holding Register, slave 3, address 0, m3"));

    // Clicking a byte picks its rule; picking a row marks its bytes.
    dialog().analysis().tabs()->setCurrentIndex(1);
    // The click lands 3 pixels inside the cell of byte 40. Its x uses 40 % kBytesPerLine, and its
    // y uses the first line of cells. The click picks rule 3 in the grid and highlights it on the
    // map.
    QTest::mouseClick(
        &map, Qt::LeftButton, {},
        QPoint(DataMapView::kMargin + 40 % DataMapView::kBytesPerLine * DataMapView::kCellWidth + 3,
               DataMapView::kMargin / 2 + 3));
    EXPECT_EQ(dialog().readGrid().currentRow(), 3);
    EXPECT_EQ(map.highlightedRow(), 3);

    // An edit moves the rule on the map.
    TableGridModel& model = dialog().readGrid().gridModel();
    // Moving rule 3 to Position 100 moves its bytes there after the recheck and frees byte 40.
    model.setData(model.index(2, readcol::kPosition), "100", Qt::EditRole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return map.rowsAt(100) == std::vector<int>{3}; }, 2000));
    EXPECT_TRUE(map.rowsAt(40).empty());

    const QString picture = QString::fromStdString((appDir / "map.png").string());
    // Without a title, the saved picture has exactly the widget's size.
    ASSERT_TRUE(map.savePicture(picture));
    EXPECT_EQ(QImage(picture).size(), map.size());
    dialog().reject();
}

// The timing line is worked out from ParGen.xml's baud rate and cycle settings and the rules' poll
// times.
TEST_F(AccessAnalysisTest, TheTimingLineFollowsTheCommunicationParameters)
{
    writeAccess(rowAt("1", "0", "100"));
    writeFile(projectFile("ParGen.xml"),
              "<Par_Gen><DMX_DMX>1</DMX_DMX><ModbusM_BAUDRATE>3</ModbusM_BAUDRATE>"
              "<ModbusM_CYCLIC>0</ModbusM_CYCLIC></Par_Gen>");
    showAnalysed();
    // 9600 baud, holding registers of 2: 17 c + 2 t3.5 + 5 ms = 30 ms; every 100 ms.
    EXPECT_EQ(dialog().analysis().timingLine()->text(), "one pass: 30 ms, bus load 30 %");
    dialog().reject();
    writeFile(projectFile("ParGen.xml"),
              "<Par_Gen><DMX_DMX>1</DMX_DMX><ModbusM_BAUDRATE>7</ModbusM_BAUDRATE>"
              "<ModbusM_CYCLIC>0</ModbusM_CYCLIC></Par_Gen>");
    showAnalysed();
    // With baud code 7 the same single rule takes 10 ms per pass, which is a 10 % load at its 100
    // ms poll.
    EXPECT_EQ(dialog().analysis().timingLine()->text(), "one pass: 10 ms, bus load 10 %");
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Fixture for the editor's undo stack; savedSlaves reads back through the file parser what OK
// wrote.
class UndoTest : public AccessTableEditorTest
{
protected:
    // The Read rules of the file OK writes now, as their Slave IDs.
    std::string savedSlaves()
    {
        // OK writes and closes the dialog. The file is read back into blank tables, and Slave IDs
        // of rules 1 to 4 are joined with ";". The dialog is shown again, which starts a new undo
        // stack, so callers must expect that.
        click("Btn_OK");
        AccessTables saved = blankAccessTables();
        readModbusAccessFile(projectFile("ModbusM_SetAccess.xml"), saved);
        std::string slaves;
        for (int row = 1; row <= 4; ++row)
            slaves += saved.read.at(readcol::kSlaveId, row) + ";";
        dialog().show();
        return slaves;
    }
};

// Each kind of change is one step, undone and redone, checked through the file OK writes.
TEST_F(UndoTest, EveryChangeIsOneStepBackAndForth)
{
    // A cell edit, a row insert and a paste are each one undo step; copying adds none, so the
    // stack counts 3.
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    TableGridModel& model = grid.gridModel();

    model.setData(model.index(0, readcol::kSlaveId), "9", Qt::EditRole); // a cell edit
    grid.setCurrentCell(1, 2);
    click("Btn_InsRow"); // a row command
    grid.setCurrentCell(1, 1);
    click("Btn_CopyRow");
    grid.setCurrentCell(1, 5);
    click("Btn_PasteRow"); // a paste into a blank row asks nothing
    EXPECT_EQ(dialog().undoStack().count(), 3);
    // Rows 1 to 5 now: 9, (inserted), 2, 3 and the pasted 9.
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 5), "9");

    // The undos run in reverse: the paste, then the insert (rule 2 back in row 2), then the edit
    // (Slave ID back to 1). Undo is disabled once the stack is empty.
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 5), "");
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 2), "2");
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "1");
    EXPECT_FALSE(dialog().findChild<QPushButton*>("Btn_Undo")->isEnabled());
    // Redoing the edit and the insert leaves the paste undone, so row 2 is the blank inserted row.
    click("Btn_Redo");
    click("Btn_Redo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 2), "");
    const std::string afterTwo = savedSlaves(); // OK writes what stands after two redos
    EXPECT_EQ(afterTwo, "9;;;;");               // the inserted blank row ends the saved table
    EXPECT_EQ(dialog().undoStack().count(), 0); // showing the dialog again starts afresh
    dialog().reject();
}

// Edits of one cell in a row are one step; an edit of another cell is the next.
TEST_F(UndoTest, EditsOfOneCellInARowUndoAsOne)
{
    // The three typed values go to one cell in a row and merge into one step. The Address edit is
    // a second step. Editing the Slave ID again after another cell starts a third.
    writeAccess(readRow("1"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    TableGridModel& model = grid.gridModel();
    for (const char* typed : {"4", "47", "4"})
        model.setData(model.index(0, readcol::kSlaveId), typed, Qt::EditRole);
    model.setData(model.index(0, readcol::kAddress), "12", Qt::EditRole);
    model.setData(model.index(0, readcol::kSlaveId), "5", Qt::EditRole);
    EXPECT_EQ(dialog().undoStack().count(), 3);
    // Undo goes back 5, then 12, then the first edit's 4: Slave ID is 4, then Address is 0, then
    // Slave ID is 1. Redo gives back the merged step's last value.
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "4");
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kAddress, 1), "0");
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "1");
    click("Btn_Redo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "4");
    dialog().reject();
}

// An undo puts back only the rows its action changed: the grid is told of those rows, not reset
// (its selection and scroll stay).
TEST_F(UndoTest, AnUndoTouchesOnlyTheRowsOfItsAction)
{
    // Undoing a one-cell edit sends a single dataChanged limited to that model row, with no model
    // reset.
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    TableGridModel& model = dialog().readGrid().gridModel();
    model.setData(model.index(1, readcol::kSlaveId), "20", Qt::EditRole);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    click("Btn_Undo");
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(dialog().readGrid().cell(readcol::kSlaveId, 2), "2");

    // A deleted row: the rows from it to the end come back, and nothing above it moves.
    changes.clear();
    dialog().readGrid().setCurrentIndex(model.index(1, readcol::kSlaveId));
    // Rows are removed on the model directly instead of through the button, so no question is
    // asked.
    model.removeRows(1, 1);
    EXPECT_EQ(dialog().readGrid().cell(readcol::kSlaveId, 2), "3");
    click("Btn_Undo");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(dialog().readGrid().cell(readcol::kSlaveId, 1), "1");
    EXPECT_EQ(dialog().readGrid().cell(readcol::kSlaveId, 2), "2");
    EXPECT_EQ(dialog().readGrid().cell(readcol::kSlaveId, 3), "3");
    // The last change after the undo starts at the deleted model row 1; rows above it are not
    // touched.
    EXPECT_EQ(changes.back()[0].toModelIndex().row(), 1);
    dialog().reject();
}

// Cancel after an edit leaves the file as loaded, with Slave ID 1 in rule 1.
TEST_F(UndoTest, CancelStillDiscardsEverything)
{
    writeAccess(readRow("1"));
    dialog().show();
    TableGridModel& model = dialog().readGrid().gridModel();
    model.setData(model.index(0, readcol::kSlaveId), "7", Qt::EditRole);
    click("Btn_Cancel");
    AccessTables saved = blankAccessTables();
    readModbusAccessFile(projectFile("ModbusM_SetAccess.xml"), saved);
    EXPECT_EQ(saved.read.at(readcol::kSlaveId, 1), "1");
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Find ignores case ("R1" matches "r1") and matches text inside a cell, so "r12" is the next hit.
// It wraps to the top and says so in L_FindResult, and it returns false with "not found" when
// nothing matches.
TEST_F(AccessTableEditorTest, FindSelectsTheNextCellHoldingTheText)
{
    writeAccess(readRow("1") + readRow("2") + readRow("12"));
    dialog().show();
    dialog().showFind();
    auto* find = dialog().findChild<QLineEdit*>("E_Find");
    ASSERT_TRUE(find->isVisibleTo(&dialog()));
    QTest::keyClicks(find, "R1");
    QTest::keyClick(find, Qt::Key_Return);
    TableGridView& grid = dialog().readGrid();
    EXPECT_EQ(grid.currentIndex(), grid.gridModel().index(0, 13)); // mnemonic "r1"
    EXPECT_TRUE(dialog().findNext());
    EXPECT_EQ(grid.currentIndex(), grid.gridModel().index(2, 13)); // "r12"
    auto* result = dialog().findChild<QLabel*>("L_FindResult");
    EXPECT_TRUE(result->text().isEmpty());
    EXPECT_TRUE(dialog().findNext());
    EXPECT_EQ(grid.currentIndex(), grid.gridModel().index(0, 13)); // wrapped to the top
    EXPECT_EQ(result->text(), "continued from the top");
    find->setText("absent");
    EXPECT_FALSE(dialog().findNext());
    EXPECT_EQ(result->text(), "not found");
    dialog().reject();
}

// Escape in the find field puts the field away; the editor and its unsaved work stay.
TEST_F(AccessTableEditorTest, EscapeInTheFindFieldClosesTheFieldOnly)
{
    // Escape in the find field only hides the field: the dialog, its edit and the absence of boxes
    // remain. Discard is queued because the closing reject meets the unsaved edit.
    writeAccess(readRow("1"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "5", Qt::EditRole);
    dialog().showFind();
    auto* find = dialog().findChild<QLineEdit*>("E_Find");
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisibleTo(&dialog()));
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "5");
    boxes.unsavedAnswers = {UnsavedChoice::Discard};
    dialog().reject();
}

// Cancel, Escape and the close button ask before unsaved changes go; unchanged, they close.
TEST_F(AccessTableEditorTest, ClosingWithUnsavedChangesAsksSaveDiscardOrKeepEditing)
{
    // Unchanged, Cancel closes without a box. With an edit, Escape on the grid asks once, and
    // KeepEditing leaves the dialog open.
    writeAccess(readRow("1"));
    const std::string before = readFile(projectFile("ModbusM_SetAccess.xml"));
    dialog().show();
    click("Btn_Cancel");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(boxes.shown.empty());

    dialog().show();
    TableGridView& grid = dialog().readGrid();
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "5", Qt::EditRole);
    boxes.unsavedAnswers = {UnsavedChoice::KeepEditing};
    QTest::keyClick(&grid, Qt::Key_Escape);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Unsaved);
    EXPECT_TRUE(dialog().isVisible());

    // close() with Discard returns true, hides the dialog and leaves the file unchanged.
    boxes.unsavedAnswers = {UnsavedChoice::Discard};
    EXPECT_TRUE(dialog().close());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), before);

    dialog().show();
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "6", Qt::EditRole);
    // Choosing Save on Cancel writes the edit before closing.
    boxes.unsavedAnswers = {UnsavedChoice::Save};
    click("Btn_Cancel");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_NE(readFile(projectFile("ModbusM_SetAccess.xml")).find("Slave_ID=\"6\""),
              std::string::npos);

    // Undone back to what was loaded is unchanged.
    dialog().show();
    boxes.shown.clear();
    // An edit undone back to the loaded value counts as unchanged, so Cancel closes without
    // asking.
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "7", Qt::EditRole);
    click("Btn_Undo");
    click("Btn_Cancel");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(dialog().isVisible());
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// An import shows the rows as they will stand, takes them in place of the rules or after them,
// and is one step that can be undone.
TEST_F(AccessTableEditorTest, ImportPreviewsReplacesOrAppendsAndCanBeUndone)
{
    // The rules are exported first so that importing the file later can bring back this state, two
    // rules with Slave IDs 1 and 2.
    writeAccess(readRow("1") + readRow("2"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    ASSERT_TRUE(dialog().exportCsvFile(appDir / "rules.csv"));
    grid.gridModel().setData(grid.gridModel().index(0, readcol::kSlaveId), "77", Qt::EditRole);

    // The file uses semicolons and quotes "a; b" so that its semicolon stays in one field. The
    // type is in upper case and is shown in the list's spelling, the unknown Colour column is
    // ignored, and the missing Enable column takes a new row's "Y".
    writeFile(appDir / "semicolons.csv",
              "Slave_ID;Type;Address;NPoint;PollTime;MaxError;Position;Bit;Mnemonic;Colour\r\n"
              "5;HOLDING REGISTER;0;8;100;0;0;0;\"a; b\";red\r\n");
    boxes.importAnswers = {ImportChoice::Replace};
    ASSERT_TRUE(dialog().importCsvFile(appDir / "semicolons.csv"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box reports the rows read, the ignored column, and the number of rules now in the table
    // before asking whether to replace or append.
    EXPECT_EQ(boxes.shown[0].text,
              "Rows read from the file: 1\nUnknown column, ignored: Colour\n\nReplace the rules "
              "of this table with the rows read, or append the rows after its rules? Rules now: 2");
    const ImportPreview& preview = boxes.previews.at(0);
    EXPECT_TRUE(preview.canReplace);
    EXPECT_TRUE(preview.canAppend);
    EXPECT_EQ(preview.rowHeadings, std::vector<std::string>{"Line 2"});
    // The columns the grid shows, under its headings, the type in the list's spelling.
    ASSERT_EQ(preview.headings.size(), preview.rows.at(0).size());
    // Maps a grid column to its displayed heading through the main window's strings, so the
    // preview can be matched by heading.
    const auto heading = [&](int column) {
        return windows->mainWindow().strings()
            [accessColumns(AccessTableKind::Read)[static_cast<std::size_t>(column)].header];
    };
    // Finds the preview column under a heading and returns that cell of the first preview row, or
    // "(no column)" when the heading is absent.
    const auto cellUnder = [&](const std::string& heading) {
        const auto at = std::find(preview.headings.begin(), preview.headings.end(), heading);
        return at == preview.headings.end()
                   ? std::string("(no column)")
                   : preview.rows[0][static_cast<std::size_t>(at - preview.headings.begin())];
    };
    EXPECT_EQ(cellUnder(heading(readcol::kType)), "Holding Register");
    EXPECT_EQ(cellUnder(heading(readcol::kEnable)), "Y");
    EXPECT_EQ(cellUnder(heading(readcol::kFloatConv)), "(no column)");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "5");
    EXPECT_EQ(grid.cell(readcol::kType, 1), "Holding Register");
    EXPECT_EQ(grid.cell(13, 1), "a; b");
    EXPECT_EQ(grid.cell(readcol::kEnable, 1), "Y"); // a column the file lacks: a new row's value
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 2), "");
    // The Replace import is one step; undo restores 77 in row 1 and rule 2 in row 2.
    click("Btn_Undo");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "77");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 2), "2");

    // Appended, the rows follow the rules; cancelled, nothing changes.
    boxes.importAnswers = {ImportChoice::Append};
    // Appending the exported 2 rules puts them in rows 3 and 4 after the 2 existing rules.
    ASSERT_TRUE(dialog().importCsvFile(appDir / "rules.csv"));
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "77");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 3), "1");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 4), "2");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 5), "");
    click("Btn_Undo");
    // The answer queue is empty, so the import choice counts as cancelled; the call returns false
    // and nothing is appended.
    EXPECT_FALSE(dialog().importCsvFile(appDir / "rules.csv")); // no answer: cancelled
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 3), "");

    // The exported file brings the table back as it was when exported.
    boxes.importAnswers = {ImportChoice::Replace};
    ASSERT_TRUE(dialog().importCsvFile(appDir / "rules.csv"));
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "1");

    // A refused line is marked where the table refuses it, and nothing can be taken.
    boxes.shown.clear();
    boxes.previews.clear();
    writeFile(appDir / "bad.csv", "Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit\n"
                                  "3,Coil Status,0,8,100,0,0,0\n4\n5,Coil Status,-1,8,100,0,8,0\n");
    boxes.importAnswers = {ImportChoice::Replace};
    EXPECT_FALSE(dialog().importCsvFile(appDir / "bad.csv"));
    ASSERT_EQ(boxes.previews.size(), 1u);
    const ImportPreview& refused = boxes.previews[0];
    EXPECT_TRUE(refused.text.starts_with("Nothing was changed: "));
    EXPECT_NE(
        refused.text.find("Refused, line 3 (\"4\"): fields in this line and in the header: 1 / 8"),
        std::string::npos);
    EXPECT_FALSE(refused.canReplace);
    EXPECT_FALSE(refused.canAppend);
    EXPECT_EQ(refused.rowHeadings, (std::vector<std::string>{"Line 2", "Line 4"}));
    ASSERT_EQ(refused.marked.size(), 1u);
    EXPECT_EQ(refused.marked[0].row, 1);
    EXPECT_EQ(refused.headings.at(static_cast<std::size_t>(refused.marked[0].column)),
              heading(readcol::kAddress));
    EXPECT_FALSE(refused.marked[0].reason.empty());
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "1");
    dialog().reject();
}

} // namespace
} // namespace telvan

#include <QApplication>
#include <QClipboard>

namespace telvan {
namespace {

// Rows move to and from a spreadsheet through the system clipboard, as tab-separated text.
// A spreadsheet's header line, copied with the rows, is no rule.
TEST_F(AccessTableEditorTest, APastedHeaderLineIsLeftOutAndSaidSo)
{
    // Two header spellings are tried, with spaces or underscores and in any case; each is dropped
    // with one warning while the data line below it is pasted at rule 1.
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    for (const char* header : {"Slave ID\tType\tAddress", "slave_id\tTYPE\taddress"}) {
        boxes.shown.clear();
        QApplication::clipboard()->setText(QString(header) + "\r\n5\tCoil Status\t7\r\n");
        grid.setCurrentIndex(grid.gridModel().index(0, readcol::kSlaveId));
        dialog().pasteCells();
        EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "5") << header;
        EXPECT_EQ(grid.cell(readcol::kAddress, 1), "7") << header;
        EXPECT_EQ(grid.cell(readcol::kSlaveId, 2), "") << header;
        ASSERT_EQ(boxes.shown.size(), 1u) << header;
        EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Warning);
    }
    // A row whose values only look like names is pasted as it is.
    boxes.shown.clear();
    // A line whose first value is the number 9 is not a header even though "Type" follows, so it
    // is pasted and no box is shown.
    QApplication::clipboard()->setText("9\tType\r\n");
    dialog().pasteCells();
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 1), "9");
    EXPECT_TRUE(boxes.shown.empty());
    // The pastes left unsaved changes, so Discard is queued for the reject.
    boxes.unsavedAnswers = {UnsavedChoice::Discard};
    dialog().reject();
}

TEST_F(AccessTableEditorTest, RowsCopyAndPasteThroughTheClipboard)
{
    writeAccess(readRow("1") + readRow("2"));
    dialog().show();
    TableGridView& grid = dialog().readGrid();
    TableGridModel& model = grid.gridModel();
    // Selects model rows 0 and 1, columns 0 to 13, for Ctrl+C, which copies them as tab-separated
    // lines ending in "\n".
    grid.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 13)),
                                  QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Y\t1\tHolding Register\t0\t1\t100\t0\t0\t0\tN\tN\tr1\n"))
        << copied.toStdString(); // the hidden topic column is left out

    // Ctrl+V at model row 4 fills grid rows 5 and 6 in one undo step.
    grid.setCurrentIndex(model.index(4, 1));
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 5), "1");
    EXPECT_EQ(grid.cell(13, 6), "r2");
    click("Btn_Undo"); // the paste was one step
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 5), "");
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 6), "");

    // From a spreadsheet, at the last row: the second row would fall off the end.
    QApplication::clipboard()->setText("7\tCoil Status\r\n8\tCoil Status\r\n");
    // Two clipboard rows pasted at the last rule would run one row past the end. The first answer,
    // false, refuses and changes nothing. The second, true, pastes row 1 into row 512 and drops
    // the other.
    grid.setCurrentIndex(model.index(511, readcol::kSlaveId));
    boxes.answers = {false};
    dialog().pasteCells();
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 512), "");
    boxes.answers = {true};
    dialog().pasteCells();
    EXPECT_EQ(grid.cell(readcol::kSlaveId, 512), "7");
    EXPECT_EQ(grid.cell(readcol::kType, 512), "Coil Status");
    EXPECT_EQ(boxes.shown.back().text,
              "The table ends before the pasted rows do. Paste and drop the rows beyond its "
              "end? Rows dropped: 1");
    dialog().reject();
}

} // namespace
} // namespace telvan

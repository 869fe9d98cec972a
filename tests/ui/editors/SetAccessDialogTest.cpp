/*
 * Drives the set-access dialog, which loads ModbusM_SetAccess.xml (and ParGen.xml for the
 * direction) into read and write grids on a tab widget, then checks the rules and saves them on
 * OK. Each test writes the project files, shows the dialog, acts through buttons found by object
 * name, through keys or through the grid model, and then checks grid cells, the file on disk, and
 * the message boxes recorded in boxes.shown. Questions are answered from the scripted
 * boxes.answers list. grid.cell takes the column first and then the row, and grid row n is model
 * row n − 1, since grid row 0 holds the headers. A message handler that collects Qt warnings backs
 * a parameterised check of Enter inside an open cell editor.
 */
#include "editors/AccessGridModel.h"
#include "editors/AccessGridView.h"
#include "editors/USetAccess.h"

#include "ProgramFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::readFile;
using test::ShownBox;
using test::writeFile;

// Builds one read rule with fixed field values except Slave_ID, Type and Enable. The Mnemonic is
// "r" plus the slave id, so copied rows can be recognised by it.
std::string readRow(const std::string& slave, const std::string& type = "Holding Register",
                    const std::string& enable = "Y")
{
    return "<row Enable=\"" + enable + "\" Slave_ID=\"" + slave + "\" Type=\"" + type +
           "\" Address=\"0\" NPoint=\"1\" PollTime=\"100\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
           "Swap=\"N\" "
           "SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"r" +
           slave + "\"/>";
}

class SetAccessDialogTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        openProject("P");
    }
    // The fixture's windows own a single dialog, which is shown and rejected again within one
    // test.
    TFSetAccess& dialog() { return windows->setAccess(); }
    void writeAccess(const std::string& read, const std::string& write = "")
    {
        writeFile(projectFile("ModbusM_SetAccess.xml"),
                  "<EtherNetIP_to_Modbus><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" +
                      write + "</Modbus_Write></EtherNetIP_to_Modbus>");
    }
    QTabWidget* pages() { return dialog().findChild<QTabWidget*>("PageControl1"); }
    // Finds a push button by its object name, such as Btn_OK or Btn_InsRow, and clicks it.
    void click(const char* button) { dialog().findChild<QPushButton*>(button)->click(); }
};

TEST_F(SetAccessDialogTest, NewConfigurationShowsBlankRulesAndOkWritesEmptySections)
{
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    // 513 grid rows: header row 0 plus rules 1 to 512. Column 0 carries the rule number, so
    // cell(0, 512) is "512".
    EXPECT_EQ(grid.RowCount(), 513);
    EXPECT_EQ(grid.ColCount(), 13); // the topic column is hidden
    EXPECT_EQ(grid.NumHiddenColumns(), 1);
    EXPECT_TRUE(grid.isColumnHidden(12));
    EXPECT_EQ(grid.cell(0, 512), "512");
    // Model row 511 is rule 512. Even an unused rule shows its Enable box checked, while its Slave
    // ID (cell(2, 1)) is blank.
    EXPECT_EQ(grid.gridModel().index(511, 1).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(3, 0), "Type");
    EXPECT_EQ(grid.gridModel().headerData(13, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Insert the Description of Modbus Rule");
    EXPECT_EQ(grid.columnWidth(3), 115);
    EXPECT_EQ(dialog().writeGrid().ColCount(), 15);
    // With no ParGen.xml, the read tab is shown and the write tab is hidden.
    EXPECT_TRUE(pages()->isTabVisible(0));
    EXPECT_FALSE(pages()->isTabVisible(1));
    click("Btn_OK");
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    // OK on blank rules writes both sections empty, followed by the version comment.
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")),
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></"
              "EtherNetIP_to_Modbus><!--SW_VERSION = 1.000-->");
}

TEST_F(SetAccessDialogTest, InputDirectionShowsOnlyWriteButStillChecksRead)
{
    // DMX_DMX 0 hides the read tab. Slave 300 is still outside 1 to 247, so OK reports the error,
    // keeps the dialog open and leaves the file unchanged.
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
    dialog().reject();
}

TEST_F(SetAccessDialogTest, AFullFileRoundTripsThroughShowAndOk)
{
    std::string read;
    std::string write;
    // Fills all 512 rules in both sections with values that vary by row. The slave id row % 247 +
    // 1 stays within 1 to 247 (for example, row 247 gives 1), every fifth read rule is disabled,
    // and the quoted mnemonics test escaping. The file must come back byte for byte, including the
    // version comment.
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
    // The streamed message is only evaluated when the check fails, that is when shown is
    // non-empty, so index 0 exists.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), before);
}

TEST_F(SetAccessDialogTest, RowButtonsActOnTheCurrentRow)
{
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    grid.setCurrentCell(2, 2);
    // Pasting with an empty clipboard gives the first recorded error. Copy then takes rule 2, with
    // 13 values.
    click("Btn_PasteRow");
    click("Btn_CopyRow");
    EXPECT_EQ(windows->mainWindow().state().RowClipboard.size(), 13u);
    grid.setCurrentCell(2, 3);
    // Rule 3 is in use, so pasting asks first. The yes answer overwrites it, and its mnemonic
    // becomes r2.
    boxes.answers = {true};
    click("Btn_PasteRow");
    EXPECT_EQ(grid.cell(13, 3), "r2");
    grid.setCurrentCell(2, 10);
    click("Btn_PasteRow"); // a blank rule: nothing asked
    EXPECT_EQ(grid.cell(2, 10), "2");

    grid.setCurrentCell(2, 1);
    // Insert puts a blank rule at row 1 (Enable shown as Y, Slave ID blank) and moves the old rule
    // 1 down to row 2.
    click("Btn_InsRow");
    EXPECT_EQ(grid.cell(1, 1), "Y");
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(2, 2), "1");

    // The first delete is declined and changes nothing. The second removes the inserted blank, so
    // rule 1 returns to row 1. Row 512 can be deleted too and becomes blank.
    boxes.answers = {false, true};
    click("Btn_DelRow");
    EXPECT_EQ(grid.cell(2, 2), "1");
    click("Btn_DelRow");
    EXPECT_EQ(grid.cell(2, 1), "1");
    grid.setCurrentCell(2, 512);
    boxes.answers = {true};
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

TEST_F(SetAccessDialogTest, CopiesFromAnEarlierShowingAreNotPasted)
{
    // A copy made before reject does not survive into the next showing: pasting then reports that
    // no valid row was copied.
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

TEST_F(SetAccessDialogTest, EnterJumpsWhenTheOptionIsOn)
{
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    // Column 12 is a displayed column index. The hidden topic column makes it the Mnemonic column,
    // the last one shown.
    grid.setCurrentCell(12, 5); // Mnemonic, the last displayed column
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentRow(), 5); // option off: the grid keeps its cell
    windows->mainWindow().state().settings.JumpFieldTables = true;
    // With the option on, Enter on the last displayed column wraps to column 1 of the next row,
    // and the next Enter moves one column right.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.currentRow(), 6);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentColumn(), 2);
    dialog().reject();
}

TEST_F(SetAccessDialogTest, HeaderDoubleClickFitsTheColumnWithTheOption)
{
    writeAccess(readRow("1") +
                "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" "
                "PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"A much longer "
                "description of this Modbus rule than the column shows\"/>");
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    QHeaderView* header = grid.horizontalHeader();
    // Section 13 is the Mnemonic column. Without the option its width stays 120; with the option
    // it widens to fit the long text, beyond 300.
    emit header->sectionDoubleClicked(13);
    EXPECT_EQ(grid.columnWidth(13), 120);
    windows->mainWindow().state().settings.DoubleClickAutoSize = true;
    emit header->sectionDoubleClicked(13);
    EXPECT_GT(grid.columnWidth(13), 300);
    dialog().reject();
}

TEST_F(SetAccessDialogTest, UnreadableFilesAreReportedAndTheDialogOpens)
{
    // The second rule lacks Type. The load reports the row and the missing attribute, still loads
    // rule 1, and still opens the dialog.
    writeAccess(readRow("1") + "<row Enable=\"Y\" Slave_ID=\"2\"/>");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with(
        "ModbusM_SetAccess.xml, Modbus_Read row 2: the attribute is missing: Type"));
    EXPECT_EQ(dialog().readGrid().cell(2, 1), "1");
    EXPECT_TRUE(dialog().isVisible());
    dialog().reject();

    boxes.shown.clear();
    // Content that is not XML is reported as not well-formed. Rejecting the dialog leaves the file
    // as it was.
    writeFile(projectFile("ModbusM_SetAccess.xml"), "not xml");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("not well-formed"), std::string::npos);
    dialog().reject();
    EXPECT_EQ(readFile(projectFile("ModbusM_SetAccess.xml")), "not xml");
}

TEST_F(SetAccessDialogTest, ModelCheckBoxesAndRowSelection)
{
    dialog().show();
    AccessGridModel& model = dialog().readGrid().gridModel();
    // Fatal reporting aborts the test on any breach of the item-model contract while the tester
    // lives.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Setting a check state on column 1 stores "Y" or "N" in the table column 1 of that rule.
    // Model row 0 maps to table row 1, and model row 9 to rule 10.
    EXPECT_TRUE(model.setData(model.index(0, 10), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(dialog().tables().read.at(10, 1), "Y");
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(dialog().tables().read.at(1, 1), "N");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // Column 0 is not editable, and a row past the 512 rules returns no data.
    EXPECT_FALSE(model.data(model.index(600, 1), Qt::DisplayRole).isValid());

    AccessGridView& grid = dialog().readGrid();
    // Clicking the number cell of model row 2 selects that whole row and makes grid row 3 the
    // current row.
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

TEST_F(SetAccessDialogTest, AHugeMnemonicIsShownCutAndSavedWhole)
{
    // Three million characters plus two trailing non-ASCII bytes that lie past the display cut.
    const std::string huge = std::string(3'000'000, 'w') + "\xC3\xA9";
    writeAccess("<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
                "NPoint=\"1\" PollTime=\"1\" "
                "MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" "
                "Mnemonic=\"" +
                huge + "\"/>");
    dialog().show();
    const QString shown =
        dialog().readGrid().gridModel().index(0, 13).data(Qt::DisplayRole).toString();
    // The display keeps at most 1001 characters and ends with an ellipsis. grab() shows that
    // painting the long cell works. The saved file must still hold the whole mnemonic.
    EXPECT_LE(shown.size(), 1001);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_FALSE(dialog().grab().isNull());
    click("Btn_OK");
    AccessTables read = blankAccessTables();
    readModbusAccessFile(projectFile("ModbusM_SetAccess.xml"), read);
    EXPECT_EQ(read.read.at(13, 1), huge);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(SetAccessDialogTest, AFailedSaveIsReportedAndKeepsTheDialogOpen)
{
    // A directory in place of the file makes the load fail, which is reported and then cleared.
    // The save must fail as well.
    fs::create_directory(projectFile("ModbusM_SetAccess.xml"));
    dialog().show();
    boxes.shown.clear(); // the folder cannot be read either, and says so
    click("Btn_OK");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("could not be saved"), std::string::npos);
    // After a failed save the dialog stays open and the directory is not replaced.
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(fs::is_directory(projectFile("ModbusM_SetAccess.xml")));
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
    // Installs the collecting handler and restores the previous one on destruction. Messages other
    // than warnings are dropped while the catcher is installed.
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& caught()
    {
        // One list shared by all instances, because a message handler is a plain function with no
        // object. Tests clear it before installing a catcher.
        static QStringList warnings;
        return warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            caught() << text;
    }
    QtMessageHandler previous_;
};

// One Enter case. name becomes the suffix of the test's name.
struct EnterCase
{
    const char* name;
    int column, row;         // where the cell editor opens (displayed column)
    int nextColumn, nextRow; // where Enter must move, exactly once
};

// Reuses the set-access fixture's SetUp and adds a parameter for each cell case.
class EnterInAnOpenEditorTest : public SetAccessDialogTest,
                                public ::testing::WithParamInterface<EnterCase>
{};

// Enter with an open editor once moved two or three cells and made Qt warn.
TEST_P(EnterInAnOpenEditorTest, CommitsTheCellAndMovesOnce)
{
    windows->mainWindow().state().settings.JumpFieldTables = true;
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    grid.setFocus();
    grid.setCurrentCell(GetParam().column, GetParam().row);
    WarningCatcher::caught().clear();
    const WarningCatcher catcher;
    // F2 opens the cell editor, which the view exposes through indexWidget.
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = grid.indexWidget(grid.currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    // Any commit queued by the Return would run here and move the cell a second time, which the
    // checks below would catch.
    QCoreApplication::processEvents(); // a queued second commit would run here
    EXPECT_EQ(grid.currentColumn(), GetParam().nextColumn);
    EXPECT_EQ(grid.currentRow(), GetParam().nextRow);
    // The editor has closed and the typed 7 is stored in the cell.
    EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr);
    EXPECT_NE(grid.cell(grid.logicalColumn(GetParam().column), GetParam().row).find('7'),
              std::string::npos);
    EXPECT_TRUE(WarningCatcher::caught().isEmpty())
        << WarningCatcher::caught().join('\n').toStdString();
    // The editor closed, Enter moves exactly once as well.
    QTest::keyClick(&grid, Qt::Key_Return);
    // Encodes row and column as row × 100 + column, which is safe while columns stay below 100.
    // For example, SlaveId ends at (3, 5), so the next Enter must reach 505 + 1, that is column 4
    // of row 5.
    EXPECT_EQ(grid.currentRow() * 100 + grid.currentColumn(),
              GetParam().nextRow * 100 + GetParam().nextColumn + 1);
    dialog().reject();
}

// The third case starts at the last rule and wraps to rule 1, column 1.
INSTANTIATE_TEST_SUITE_P(Cells, EnterInAnOpenEditorTest,
                         ::testing::Values(EnterCase{"SlaveId", 2, 5, 3, 5},
                                           EnterCase{"LastColumn", 12, 5, 1, 6},
                                           EnterCase{"LastColumnOfLastRow", 12, 512, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetAccessDialogTest, ABrokenParGenIsReportedAndTheReadTableShown)
{
    // The root element is never closed. The message gives a line number and ends with the file's
    // path, and the read tab is shown.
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
TEST_F(SetAccessDialogTest, ARowCommandIsOneRangedChange)
{
    writeAccess(readRow("1") + readRow("2") + readRow("3"));
    dialog().show();
    AccessGridView& grid = dialog().readGrid();
    QAbstractItemModelTester tester(&grid.gridModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts dataChanged emissions, so a row command must signal one range and not one signal per
    // cell.
    QSignalSpy changes(&grid.gridModel(), &QAbstractItemModel::dataChanged);
    grid.setCurrentCell(2, 2);
    click("Btn_InsRow");
    // Inserting at rule 2 shifts every rule below it. The single change covers model rows 1 to 511
    // and columns 0 to 13.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex(), grid.gridModel().index(1, 0));
    EXPECT_EQ(changes[0][1].toModelIndex(), grid.gridModel().index(511, 13));
    EXPECT_EQ(grid.cell(2, 3), "2");
    EXPECT_EQ(grid.cell(2, 2), "");
    changes.clear();
    boxes.answers = {true};
    // Deleting the inserted rule is also one change, and it brings rule 2 back to row 2.
    click("Btn_DelRow");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(grid.cell(2, 2), "2");
    dialog().reject();
}

} // namespace
} // namespace telvan

#include "editors/AccessTableEditor.h"
#include "editors/InsertProfileDialog.h"
#include "editors/SaveProfileDialog.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"

#include "ProgramFixture.h"
#include "files/ModbusAccessNames.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUndoStack>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::writeFile;

constexpr AccessTableKind kRead = AccessTableKind::Read;

class ProfileDialogsTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        fs::create_directories(appDir / "SHIPPED_PROFILES");
        fs::copy(fs::path(TELVAN_SOURCE_DIR) / "data" / "PROFILES", appDir / "SHIPPED_PROFILES",
                 fs::copy_options::recursive);
        start();
        openProject("P");
        // Two rules on bytes 0-3 and 6-7: the first free run of four bytes starts at 8.
        writeFile(projectFile("ModbusM_SetAccess.xml"),
                  "<EtherNetIP_to_Modbus><Modbus_Read>" + rule("1", "0") + rule("2", "6") +
                      "</Modbus_Read><Modbus_Write></Modbus_Write></EtherNetIP_to_Modbus>");
        editor().show();
    }
    static std::string rule(const std::string& slave, const std::string& position)
    {
        return "<row Enable=\"Y\" Slave_ID=\"" + slave +
               "\" Type=\"Holding Register\" Address=\"0\" NPoint=\"" +
               (position == "0" ? "2" : "1") + "\" PollTime=\"1000\" MaxError=\"3\" Position=\"" +
               position + "\" Bit=\"0\" Swap=\"N\" SwapWord=\"N\" Index_Topic=\"\" Mnemonic=\"r" +
               slave + "\"/>";
    }
    AccessTableEditor& editor() { return windows->accessTableEditor(); }
    std::string cell(int row, const char* attribute)
    {
        return editor().readGrid().gridModel().table().at(accessColumnOf(kRead, attribute), row);
    }
    void chooseProfile(InsertProfileDialog& dialog, const QString& name)
    {
        const QList<QListWidgetItem*> found = dialog.profiles()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dialog.profiles()->setCurrentItem(found.front());
    }
};

// The shipped profiles are listed with their rows; the first byte proposed is the first free
// run that fits; an overlap is refused with its words and the dialog stays; the rows placed are
// one step that Undo takes back whole.
TEST_F(ProfileDialogsTest, InsertProfileIsOneStepToUndoAtTheFirstFreeRun)
{
    InsertProfileDialog* dialog = editor().openInsertProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->profiles()->count(), 3);
    chooseProfile(*dialog, "Temperature controller");
    EXPECT_EQ(dialog->rows()->rowCount(), 6);
    EXPECT_EQ(dialog->rows()->item(0, 6)->text().toStdString(), "Process value [0.1 \u00b0C]");
    // Six registers, twelve bytes: bytes 4-5 and 8.. are free, 8-19 is the first run that fits.
    EXPECT_EQ(dialog->firstByte()->value(), 8);
    EXPECT_EQ(dialog->summary()->text().toStdString(),
              "Rows 3\u20138 of the table, bytes 8\u201319 of the data area");

    EXPECT_EQ(dialog->slaveId()->text(), "3") << "slaves 1 and 2 have rules";
    dialog->slaveId()->setText("5");
    dialog->firstByte()->setValue(2);
    dialog->insert();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("Rows 1 and 3 both fill bytes 2\u20133"), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(cell(3, access::kSlaveId), "");

    const int stepsBefore = editor().undoStack().count();
    dialog->firstByte()->setValue(8);
    dialog->insert();
    EXPECT_EQ(editor().undoStack().count(), stepsBefore + 1);
    for (int row = 3; row <= 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, access::kSlaveId), "5");
        EXPECT_EQ(cell(row, access::kPosition), std::to_string(8 + 2 * (row - 3)));
    }
    EXPECT_EQ(cell(2, access::kMnemonic), "r2");
    EXPECT_EQ(editor().readGrid().currentRow(), 3) << "the first row placed is the current one";
    editor().undoStack().undo();
    for (int row = 3; row <= 8; ++row)
        EXPECT_EQ(cell(row, access::kSlaveId), "") << row;
    EXPECT_EQ(cell(1, access::kSlaveId), "1");
}

// A table with too few free rows says so under the rows and offers no Insert.
TEST_F(ProfileDialogsTest, AFullTableOffersNoInsert)
{
    TableGridModel& model = editor().readGrid().gridModel();
    for (int row = 3; row <= kAccessRuleRows; ++row)
        model.setCell(accessColumnOf(kRead, access::kSlaveId), row, "9");
    InsertProfileDialog* dialog = editor().openInsertProfile();
    chooseProfile(*dialog, "Relay module 8 channels");
    EXPECT_FALSE(dialog->insertButton()->isEnabled());
    EXPECT_EQ(dialog->summary()->text().toStdString(),
              "The table has too few free rows for the profile (free / needed): 0 / 8");
    dialog->reject();
}

// Rules selected in the grid are saved under a name and read back in the list; a name taken
// asks before replacing, and nothing selected beyond the rules is said, not saved.
TEST_F(ProfileDialogsTest, SelectedRulesAreSavedAsAProfileAndOfferedForInsert)
{
    TableGridView& grid = editor().readGrid();
    grid.selectionModel()->select(
        QItemSelection(grid.gridModel().index(0, 2), grid.gridModel().index(1, 2)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SaveProfileDialog* save = editor().openSaveProfile();
    ASSERT_NE(save, nullptr);
    save->name()->setText("Dimmers");
    save->model()->setText("Two dimmers");
    save->save();
    EXPECT_FALSE(save->isVisible());
    EXPECT_TRUE(fs::exists(appDir / "PROFILES" / "Dimmers.csv"));

    boxes.answers = {false};
    SaveProfileDialog* again = editor().openSaveProfile();
    again->name()->setText("Dimmers");
    again->save();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, test::ShownBox::Kind::Question);
    EXPECT_TRUE(again->isVisible());
    again->reject();

    InsertProfileDialog* insert = editor().openInsertProfile();
    chooseProfile(*insert, "Dimmers");
    EXPECT_EQ(insert->rows()->rowCount(), 2);
    EXPECT_NE(insert->modelLabel()->text().toStdString().find("Two dimmers"), std::string::npos);
    insert->reject();

    grid.selectionModel()->select(grid.gridModel().index(100, 2),
                                  QItemSelectionModel::ClearAndSelect);
    grid.setCurrentCell(2, 101);
    boxes.shown.clear();
    EXPECT_EQ(editor().openSaveProfile(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Select one or more rules to save as a profile.");
}

} // namespace
} // namespace telvan

// What the three project-file editors share, run against each: a file that is not well-formed is
// reported by name and left as it was, and a save that fails keeps the dialog and its edits open.
// Then what the two table editors share through their one grid: a huge mnemonic, and a paste
// undone as one step.
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"
#include "editors/TableEditing.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "files/ModbusAccessFile.h"

#include "ProgramFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QUndoStack>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;

// Has no grid members, so this case joins only the file-level tests and not the table tests.
struct CommunicationCase
{
    static constexpr const char* kFile = "ParGen.xml";
    static QDialog& dialog(ProgramWindows& windows) { return windows.communicationEditor(); }
    static void ok(ProgramWindows& windows) { windows.communicationEditor().Btn_OKClick(); }
};

// kMnemonic is the model column of the mnemonic. The helpers write and read a file holding just
// one row with value "1".
struct DmxDefaultsCase
{
    static constexpr const char* kFile = "DMX_Default_Values.xml";
    static constexpr int kMnemonic = 2;
    static QDialog& dialog(ProgramWindows& windows) { return windows.dmxDefaultsEditor(); }
    static void ok(ProgramWindows& windows) { windows.dmxDefaultsEditor().Btn_OKClick(); }
    static TableGridView& grid(ProgramWindows& windows)
    {
        return *windows.dmxDefaultsEditor().grid();
    }
    static QUndoStack& undo(ProgramWindows& windows)
    {
        return windows.dmxDefaultsEditor().undoStack();
    }
    static void writeMnemonic(const fs::path& file, const std::string& mnemonic)
    {
        writeDmxDefaultsFile(file, {{"1", mnemonic}});
    }
    static std::string savedMnemonic(const fs::path& file)
    {
        // Reads with a count of 1, so only the first row's mnemonic is returned.
        return readDmxDefaultsFile(file, 1).rows[0].mnemonic;
    }
};

// Saving goes through saveAndClose, and the grid under test is the read table's grid, whose
// mnemonic is model column 13.
struct AccessTableCase
{
    static constexpr const char* kFile = "ModbusM_SetAccess.xml";
    static constexpr int kMnemonic = 13;
    static QDialog& dialog(ProgramWindows& windows) { return windows.accessTableEditor(); }
    static void ok(ProgramWindows& windows) { windows.accessTableEditor().saveAndClose(); }
    static TableGridView& grid(ProgramWindows& windows)
    {
        return windows.accessTableEditor().readGrid();
    }
    static QUndoStack& undo(ProgramWindows& windows)
    {
        return windows.accessTableEditor().undoStack();
    }
    static void writeMnemonic(const fs::path& file, const std::string& mnemonic)
    {
        AccessTables tables = blankAccessTables();
        // Table row 1 is the first row under the header, and it shows as model row 0. These cells
        // fill that row beside the mnemonic.
        const std::pair<int, const char*> cells[] = {
            {readcol::kSlaveId, "1"},  {readcol::kType, "Holding Register"},
            {readcol::kAddress, "0"},  {readcol::kNPoint, "1"},
            {readcol::kPollTime, "1"}, {readcol::kMaxError, "0"},
            {readcol::kPosition, "0"}};
        for (const auto& [column, text] : cells)
            tables.read.set(column, 1, text);
        tables.read.set(kMnemonic, 1, mnemonic);
        // ASSERT_TRUE here returns from this void helper only, not from the test that called it.
        ASSERT_TRUE(writeModbusAccessFile(file, tables));
    }
    static std::string savedMnemonic(const fs::path& file)
    {
        AccessTables read = blankAccessTables();
        // The result of the read is not checked; the mnemonic comes from the blank tables it
        // filled.
        readModbusAccessFile(file, read);
        return read.read.at(kMnemonic, 1);
    }
};

template <class Editor> class EditorSharedCasesTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        openProject("P");
    }
    // Each case supplies its own dialog and file name through static members, so one test body
    // serves all of them.
    QDialog& dialog() { return Editor::dialog(*windows); }
    fs::path file() const { return projectFile(Editor::kFile); }
};

using Editors = ::testing::Types<CommunicationCase, DmxDefaultsCase, AccessTableCase>;
// Every TYPED_TEST below runs once per case in Editors.
TYPED_TEST_SUITE(EditorSharedCasesTest, Editors);

TYPED_TEST(EditorSharedCasesTest, AFileThatIsNotWellFormedIsNamedAndLeftAsItWas)
{
    test::writeFile(this->file(), "<Root><Unclosed attribute=\"1\"");
    this->dialog().show();
    ASSERT_EQ(this->boxes.shown.size(), 1u);
    EXPECT_EQ(this->boxes.shown[0].kind, test::ShownBox::Kind::Error);
    EXPECT_NE(this->boxes.shown[0].text.find(TypeParam::kFile), std::string::npos)
        << this->boxes.shown[0].text;
    // The box must name the file and say it is not well-formed.
    EXPECT_NE(this->boxes.shown[0].text.find("not well-formed"), std::string::npos);
    EXPECT_TRUE(this->dialog().isVisible());
    this->dialog().reject();
    // Rejecting the dialog leaves the bad file's bytes untouched.
    EXPECT_EQ(test::readFile(this->file()), "<Root><Unclosed attribute=\"1\"");
}

TYPED_TEST(EditorSharedCasesTest, AFailedSaveIsReportedAndKeepsTheDialogOpen)
{
    // A folder in the file's place: it can be neither read nor replaced.
    fs::create_directory(this->file());
    this->dialog().show();
    // Showing the dialog already reports that the folder cannot be read. Clearing the boxes leaves
    // only what the save reports.
    this->boxes.shown.clear();
    TypeParam::ok(*this->windows);
    ASSERT_EQ(this->boxes.shown.size(), 1u);
    EXPECT_NE(this->boxes.shown[0].text.find("could not be saved"), std::string::npos)
        << this->boxes.shown[0].text;
    EXPECT_TRUE(this->dialog().isVisible());
    // The folder is neither removed nor replaced by the failed save.
    EXPECT_TRUE(fs::is_directory(this->file()));
    this->dialog().reject();
}

template <class Editor> class TableEditorSharedCasesTest : public EditorSharedCasesTest<Editor>
{
protected:
    TableGridView& grid() { return Editor::grid(*this->windows); }
    // Uses display role, which is the cut text the grid paints, not the stored value.
    QString shown(int row) const
    {
        TableGridModel& model = Editor::grid(*this->windows).gridModel();
        return model.index(row, Editor::kMnemonic).data(Qt::DisplayRole).toString();
    }
};

using TableEditors = ::testing::Types<DmxDefaultsCase, AccessTableCase>;
// Only the two cases that have a grid and an undo stack run these tests.
TYPED_TEST_SUITE(TableEditorSharedCasesTest, TableEditors);

TYPED_TEST(TableEditorSharedCasesTest, AHugeMnemonicIsShownCutAndSavedWhole)
{
    // Three million bytes with two non-ASCII bytes at the end. The saved copy must match all of
    // it, past the display cut.
    const std::string huge = std::string(3'000'000, 'w') + "\xC3\xA9";
    TypeParam::writeMnemonic(this->file(), huge);
    this->dialog().show();
    // The shown text is at most 1001 characters long and ends with an ellipsis character.
    EXPECT_LE(this->shown(0).size(), 1001);
    EXPECT_TRUE(this->shown(0).endsWith(QChar(0x2026)));
    // Rendering the dialog with the huge cell must still produce an image.
    EXPECT_FALSE(this->dialog().grab().isNull());
    TypeParam::ok(*this->windows);
    EXPECT_FALSE(this->dialog().isVisible());
    EXPECT_EQ(TypeParam::savedMnemonic(this->file()), huge);
}

TYPED_TEST(TableEditorSharedCasesTest, APasteOfManyRowsIsOneStepUndoneWhole)
{
    TypeParam::writeMnemonic(this->file(), "before");
    this->dialog().show();
    TableGridView& grid = this->grid();
    grid.setCurrentIndex(grid.gridModel().index(0, TypeParam::kMnemonic));
    QApplication::clipboard()->setText("first\r\nsecond\r\nthird\r\n");
    // Three CRLF-separated lines fill the mnemonic column of model rows 0, 1 and 2.
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(this->shown(0), "first");
    EXPECT_EQ(this->shown(2), "third");
    QUndoStack& undo = TypeParam::undo(*this->windows);
    // The whole multi-row paste is one step, so one undo takes back all three rows.
    ASSERT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(this->shown(0), "before");
    EXPECT_EQ(this->shown(1), "");
    EXPECT_EQ(this->shown(2), "");
    // An answer is queued for the unsaved-changes question that reject may ask.
    this->boxes.unsavedAnswers = {UnsavedChoice::Discard};
    this->dialog().reject();
}

// Cut, as the grid's menu offers it: the cell goes to the clipboard and is emptied, one step.
TYPED_TEST(TableEditorSharedCasesTest, ACutIsCopiedAndEmptiedInOneStep)
{
    TypeParam::writeMnemonic(this->file(), "before");
    this->dialog().show();
    TableGridView& grid = this->grid();
    grid.setCurrentIndex(grid.gridModel().index(0, TypeParam::kMnemonic));
    cutGridCells(grid);
    // The copied text is one line per cut cell, each ending in a newline.
    EXPECT_EQ(QApplication::clipboard()->text(), "before\n");
    EXPECT_EQ(this->shown(0), "");
    QUndoStack& undo = TypeParam::undo(*this->windows);
    // Copying and emptying together make one undo step.
    ASSERT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(this->shown(0), "before");
    this->boxes.unsavedAnswers = {UnsavedChoice::Discard};
    this->dialog().reject();
}

} // namespace
} // namespace telvan

// What the three project-file editors share, run against each: a file that is not well-formed is
// reported by name and left as it was, and a save that fails keeps the dialog and its edits open.
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"

#include "ProgramFixture.h"

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;

struct ParGenEditor
{
    static constexpr const char* kFile = "ParGen.xml";
    static QDialog& dialog(ProgramWindows& windows) { return windows.parGen(); }
    static void ok(ProgramWindows& windows) { windows.parGen().Btn_OKClick(); }
};

struct DmxDefaultsEditor
{
    static constexpr const char* kFile = "DMX_Default_Values.xml";
    static QDialog& dialog(ProgramWindows& windows) { return windows.dmxDefVal(); }
    static void ok(ProgramWindows& windows) { windows.dmxDefVal().Btn_OKClick(); }
};

struct AccessEditor
{
    static constexpr const char* kFile = "ModbusM_SetAccess.xml";
    static QDialog& dialog(ProgramWindows& windows) { return windows.setAccess(); }
    static void ok(ProgramWindows& windows) { windows.setAccess().bitbtn1Click(); }
};

template <class Editor> class EditorSharedCasesTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        openProject("P");
    }
    QDialog& dialog() { return Editor::dialog(*windows); }
    fs::path file() const { return projectFile(Editor::kFile); }
};

using Editors = ::testing::Types<ParGenEditor, DmxDefaultsEditor, AccessEditor>;
TYPED_TEST_SUITE(EditorSharedCasesTest, Editors);

TYPED_TEST(EditorSharedCasesTest, AFileThatIsNotWellFormedIsNamedAndLeftAsItWas)
{
    test::writeFile(this->file(), "<Root><Unclosed attribute=\"1\"");
    this->dialog().show();
    ASSERT_EQ(this->boxes.shown.size(), 1u);
    EXPECT_EQ(this->boxes.shown[0].kind, test::ShownBox::Kind::Error);
    EXPECT_NE(this->boxes.shown[0].text.find(TypeParam::kFile), std::string::npos)
        << this->boxes.shown[0].text;
    EXPECT_NE(this->boxes.shown[0].text.find("not well-formed"), std::string::npos);
    EXPECT_TRUE(this->dialog().isVisible());
    this->dialog().reject();
    EXPECT_EQ(test::readFile(this->file()), "<Root><Unclosed attribute=\"1\"");
}

TYPED_TEST(EditorSharedCasesTest, AFailedSaveIsReportedAndKeepsTheDialogOpen)
{
    // A folder in the file's place: it can be neither read nor replaced.
    fs::create_directory(this->file());
    this->dialog().show();
    this->boxes.shown.clear();
    TypeParam::ok(*this->windows);
    ASSERT_EQ(this->boxes.shown.size(), 1u);
    EXPECT_NE(this->boxes.shown[0].text.find("could not be saved"), std::string::npos)
        << this->boxes.shown[0].text;
    EXPECT_TRUE(this->dialog().isVisible());
    EXPECT_TRUE(fs::is_directory(this->file()));
    this->dialog().reject();
}

} // namespace
} // namespace telvan

/*
 * Tests the new, new-from and open configuration dialogs. Each runs either shown directly or
 * opened from a main-window button, with whenModalShown driving the modal dialog. The checks cover
 * the folders made under PROJECTS, the project state in state(), the main window's configuration
 * labels, and the error boxes recorded in boxes. SetUp starts the program, so each test begins
 * with it running and no configuration open.
 */
#include "files/ParGenFile.h"
#include "project/NewConfigurationDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "project/ProjectFolders.h"

#include "ProgramFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;

class ProjectDialogsTest : public ProgramFixture
{
protected:
    // Some tests create folders with create_directory, which needs a parent that exists, so they
    // rely on PROJECTS existing after start().
    void SetUp() override { start(); }
    QLineEdit* nameField()
    {
        return windows->newConfigurationDialog().findChild<QLineEdit*>("E_New_Proj");
    }
    QListView* list()
    {
        return windows->openConfigurationDialog().findChild<QListView*>("ListBox1");
    }
    // Reads each row's display text in model order. Tests that do not depend on order sort the
    // list first.
    QStringList listed()
    {
        QStringList names;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            names << list()->model()->index(row, 0).data().toString();
        return names;
    }
};

TEST_F(ProjectDialogsTest, EnterInTheNameFieldCreatesAndOpensTheConfiguration)
{
    whenModalShown([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>("E_New_Proj");
        // Leading and trailing spaces are kept: the folder, its bin subfolder and ProjectName all
        // use " Stage 2 " unchanged.
        QTest::keyClicks(field, " Stage 2 ");
        QTest::keyClick(field, Qt::Key_Return);
    });
    main().findChild<QPushButton*>("Btn_New")->click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(fs::is_directory(appDir / "PROJECTS" / " Stage 2 " / "bin"));
    EXPECT_EQ(state().settings.ProjectName, " Stage 2 ");
    EXPECT_EQ(main().findChild<QLabel*>("L_Name_Conf")->text(),
              "Opened Configuration of the Converter : ");
    EXPECT_EQ(main().findChild<QLabel*>("L_Name_Conf_L2")->text(), " Stage 2 ");
}

TEST_F(ProjectDialogsTest, RefusedNamesKeepTheDialogOpenWithTheirMessage)
{
    fs::create_directory(appDir / "PROJECTS" / "Stage");
    // "stage" clashes with the existing "Stage" even though the case differs. Empty names and
    // names that climb out of PROJECTS get the general message.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Error! Name Project is not valid"},
        {"stage", "Error! Name project is not valid because directory already exists"},
        {"../outside", "Error! Name project is not valid"},
        {"..", "Error! Name project is not valid"}};
    windows->newConfigurationDialog().show();
    for (const auto& [name, message] : cases) {
        // Cleared for each case, so each name's boxes are checked on their own.
        boxes.shown.clear();
        nameField()->setText(name);
        QTest::keyClick(nameField(), Qt::Key_Return);
        EXPECT_EQ(boxes.shown, errors({message})) << name;
        EXPECT_TRUE(windows->newConfigurationDialog().isVisible());
    }
    EXPECT_FALSE(state().projectOpen());
    // "../outside" must not create anything beside PROJECTS.
    EXPECT_FALSE(fs::exists(appDir / "outside"));
    windows->newConfigurationDialog().reject();
}

TEST_F(ProjectDialogsTest, EachShowingStartsWithAnEmptyName)
{
    windows->newConfigurationDialog().show();
    nameField()->setText("typed");
    // A reject followed by a new show starts with the field empty again.
    windows->newConfigurationDialog().reject();
    windows->newConfigurationDialog().show();
    EXPECT_EQ(nameField()->text(), "");
    windows->newConfigurationDialog().reject();
}

// "New from..." proposes the open configuration and the next free address of its subnet; an
// address the device cannot take keeps the dialog open, and the copy made is opened.
TEST_F(ProjectDialogsTest, NewFromCopiesTheOpenConfigurationAtTheAddressShown)
{
    // A result of nullopt means the configuration was created.
    ASSERT_EQ(createConfiguration(state(), "Hall 1"), std::nullopt);
    ASSERT_EQ(createConfiguration(state(), "Hall 2"), std::nullopt);
    openConfiguration(state(), "Hall 1");
    QString proposed;
    QStringList errorsShown;
    whenModalShown([&](QWidget* dialog) {
        proposed = dialog->findChild<QLineEdit*>("E_Address")->text();
        EXPECT_EQ(dialog->findChild<QComboBox*>("CB_Source")->currentText(), "Hall 1");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("E_New_Proj"), "Hall 3");
        auto* address = dialog->findChild<QLineEdit*>("E_Address");
        // 300 is outside 0 to 255, so one box is shown and the dialog stays open. The later .40 is
        // accepted and copied into ParGen.xml as four octet strings.
        address->setText("192.168.0.300");
        QTest::keyClick(address, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        // Captures how many boxes the refused address produced before the accepted address closes
        // the dialog.
        errorsShown = QStringList(boxes.shown.size(), "shown");
        address->setText("192.168.0.40");
        QTest::keyClick(address, Qt::Key_Return);
    });
    main().findChild<QPushButton*>("Btn_New_From")->click();
    // Hall 1 and Hall 2 are made by createConfiguration; the proposal of .7 is what the dialog
    // offers for this subnet.
    EXPECT_EQ(proposed, "192.168.0.7");
    EXPECT_EQ(errorsShown.size(), 1);
    EXPECT_EQ(state().settings.ProjectName, "Hall 3");
    EXPECT_EQ(readParGenFile(appDir / "PROJECTS" / "Hall 3" / "ParGen.xml").values.ip,
              (std::array<std::string, 4>{"192", "168", "0", "40"}));
    EXPECT_EQ(main().findChild<QLabel*>("L_Name_Conf_L2")->text(), "Hall 3");
}

TEST_F(ProjectDialogsTest, OpenPreselectsTheActiveConfigurationIgnoringCase)
{
    fs::create_directories(appDir / "PROJECTS" / "First");
    fs::create_directories(appDir / "PROJECTS" / "ABC");
    // A plain file in PROJECTS must not be listed; only folders are.
    test::writeFile(appDir / "PROJECTS" / "file.xml", "x");
    // Opened as "Abc" while the folder is "ABC": the match ignores case, and Name_Conf gives the
    // folder's own spelling.
    openConfiguration(state(), "Abc");
    windows->openConfigurationDialog().FormShow();
    QStringList sorted = listed();
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"ABC", "First"}));
    EXPECT_EQ(list()->currentIndex().data().toString(), "ABC");
    EXPECT_EQ(windows->openConfigurationDialog().Name_Conf(), "ABC");
}

TEST_F(ProjectDialogsTest, OpenFromTheMainWindowTakesTheClickedEntry)
{
    fs::create_directories(appDir / "PROJECTS" / "One");
    fs::create_directories(appDir / "PROJECTS" / "Two");
    whenModalShown([](QWidget* dialog) {
        auto* list = dialog->findChild<QListView*>("ListBox1");
        const QModelIndexList two =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "Two");
        ASSERT_EQ(two.size(), 1);
        // Clicks the centre of the row showing "Two", just as a user would, before pressing OK.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(two[0]).center());
        dialog->findChild<QPushButton*>("Btn_OK")->click();
    });
    main().findChild<QPushButton*>("Btn_Open")->click();
    EXPECT_EQ(state().ProjectDir, appDir / "PROJECTS" / "Two");
    EXPECT_EQ(state().ParGenFile, appDir / "PROJECTS" / "Two" / "ParGen.xml");
    EXPECT_EQ(main().findChild<QLabel*>("L_Name_Conf_L2")->text(), "Two");
}

TEST_F(ProjectDialogsTest, EmptyProjectsKeepsThePreviousChoiceAndCancelChangesNothing)
{
    windows->openConfigurationDialog().FormShow();
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(windows->openConfigurationDialog().Name_Conf(), "");

    // With nothing listed, OK opens nothing and the label still says that no configuration is
    // open.
    whenModalShown([](QWidget* dialog) { dialog->findChild<QPushButton*>("Btn_OK")->click(); });
    main().findChild<QPushButton*>("Btn_Open")->click();
    EXPECT_FALSE(state().projectOpen());
    EXPECT_EQ(main().findChild<QLabel*>("L_Name_Conf")->text(), "None Configuration Opened ");

    openProject("Kept");
    // Cancel keeps the configuration that was already open.
    whenModalShown([](QWidget* dialog) { dialog->findChild<QPushButton*>("Btn_Cancel")->click(); });
    main().findChild<QPushButton*>("Btn_Open")->click();
    EXPECT_EQ(state().ProjectDir, appDir / "PROJECTS" / "Kept");
}

} // namespace
} // namespace telvan

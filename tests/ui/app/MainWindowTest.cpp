/*
 * Drives the main window through its start, its close and its buttons, with each test owning a
 * fresh temporary folder and the scripted services of test::TestServices. A test first puts a
 * settings file, language files or project folders on disk, then calls start() so the window reads
 * them while it is built. The checks then look at labels and buttons found by object name, at the
 * boxes the scripted message boxes recorded, and at what the close wrote back to the settings
 * file. CentredWindowsTest uses test::ProgramFixture instead, whose start and openProject build
 * the whole program's windows.
 */
#include "app/MainWindow.h"
#include "app/GuardedApplication.h"
#include "app/ProgramWindows.h"
#include "app/QtTranslations.h"
#include "base/FolderLock.h"

#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"
#include "options/AboutDialog.h"
#include "options/OptionsDialog.h"
#include "project/NewConfigurationDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "update/UpdateDialog.h"

#include "ProgramFixture.h"
#include "ScriptedMessageBoxes.h"
#include "TempDir.h"
#include "TestServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::ScriptedMessageBoxes;
using test::ShownBox;
using test::TempDir;
using test::writeFile;

// The exact bytes a first start in an empty folder writes on close: no project name, English, and
// every internet and table option off. The comparison is byte for byte, so any change of element
// order or spacing in the writer fails FirstStartInAnEmptyFolder.
constexpr const char* kDefaultSettingsFile =
    "<Conf_Settings><lastproj><projectname></projectname></lastproj>"
    "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
    "<lastlang><language>English</language></lastlang>"
    "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
    "<enable_jump_field_tables>0</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

// Each test gets its own appDir and env, made before the body runs, so no settings or language
// file carries over from one test to the next.
class MainWindowTest : public ::testing::Test
{
protected:
    // Builds a new main window that reads and writes under appDir. Anything the window should find
    // on start must be on disk before this call, because the checks after it expect the start to
    // have read it.
    std::unique_ptr<MainWindow> start()
    {
        return std::make_unique<MainWindow>(DataLocations::portable(appDir.path()), env.services());
    }
    // findChild returns null when no QLabel carries that object name, so a renamed label crashes
    // here rather than failing an expectation.
    static QString text(QWidget& window, const char* name)
    {
        return window.findChild<QLabel*>(name)->text();
    }
    // Returns the pointer unchecked; every caller dereferences it at once, so a missing button
    // crashes the test.
    static QPushButton* button(QWidget& window, const char* name)
    {
        return window.findChild<QPushButton*>(name);
    }

    TempDir appDir;
    test::TestServices env;
    // These references are bound in declaration order, after env is built, so they must stay below
    // env.
    ScriptedMessageBoxes& boxes = env.boxes;
    test::RecordingUrlOpener& urls = env.urls;
};

TEST_F(MainWindowTest, FirstStartInAnEmptyFolder)
{
    auto window = start();
    // The start creates these three data folders when the application folder is empty.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(appDir / folder)) << folder;
    EXPECT_FALSE(window->state().projectOpen());
    EXPECT_EQ(text(*window, "L_Name_Conf"), "None Configuration Opened ");
    EXPECT_EQ(text(*window, "L_Name_Conf_L2"), "Use Step1 to open or create new configuration");
    EXPECT_EQ(text(*window, "L_Step_1"), "Step 1");
    EXPECT_EQ(window->windowTitle(), "Kolvar - Configurator DE40217 - DMX / Modbus Master ");
    EXPECT_EQ(window->state().settings.LanguageName, "English");
    EXPECT_EQ(window->state().LanguageVersion, "NO VER.");
    EXPECT_FALSE(window->updateTimer()->isActive());

    // With no project open, each step after the first answers with exactly one error box and does
    // nothing else. Clearing shown before each click keeps one step's boxes apart from the next.
    for (const char* step :
         {"Btn_Prm_Gen", "Btn_ModM_SetAccess", "Btn_DMX_Default", "Btn_CreateBin"}) {
        boxes.shown.clear();
        button(*window, step)->click();
        EXPECT_EQ(boxes.shown,
                  (std::vector<ShownBox>{{ShownBox::Kind::Error, "Error! Project not Valid"}}))
            << step;
    }
    // Shown first so the close acts on a visible window, as a user's close does; the file written
    // must then equal kDefaultSettingsFile.
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(readFile(appDir / "Telvan.xml"), kDefaultSettingsFile);
}

TEST_F(MainWindowTest, CloseButtonSavesLikeTheCloseBox)
{
    auto window = start();
    window->state().settings.LastIpAddress = "10.1.2.3";
    window->show();
    // The Close button hides the window and saves, so a value set in state just before the click
    // is read back from the file.
    button(*window, "Btn_Close")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readSettingsFile(appDir / "Telvan.xml").LastIpAddress, "10.1.2.3");
}

// A close that changes nothing leaves the file as it stands (a hand-kept layout included); a
// change, or a file gone meanwhile, is written.
TEST_F(MainWindowTest, ClosingWritesTheSettingsOnlyWhenTheFileDoesNotHoldThem)
{
    // Its indentation and its single section match no layout the writer produces, so finding the
    // text unchanged after the first close shows that nothing was written.
    const std::string handKept =
        "<Conf_Settings>\n  <lastipadd><ipaddress>10.0.0.9</ipaddress></lastipadd>\n"
        "</Conf_Settings>\n";
    writeFile(appDir / "Telvan.xml", handKept);
    auto window = start();
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(readFile(appDir / "Telvan.xml"), handKept);
    // The value in the file was still read on start, even though the close did not rewrite it.
    EXPECT_EQ(window->state().settings.LastIpAddress, "10.0.0.9");

    // A value changed in memory is written on the next close, over the existing file.
    window->state().settings.LastIpAddress = "10.0.0.10";
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(readSettingsFile(appDir / "Telvan.xml").LastIpAddress, "10.0.0.10");

    // With the file removed, the close writes it again although nothing in memory changed since
    // the last write.
    fs::remove(appDir / "Telvan.xml");
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(readSettingsFile(appDir / "Telvan.xml").LastIpAddress, "10.0.0.10");
}

TEST_F(MainWindowTest, ReopensTheRememberedConfigurationWhenItsFolderExists)
{
    fs::create_directories(appDir / "PROJECTS" / "Hall A");
    Settings settings;
    settings.ProjectName = "Hall A";
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    // The remembered name resolves to a folder under PROJECTS, and the three configuration file
    // paths are derived from it whether or not those files exist; here the folder is empty.
    EXPECT_EQ(window->state().ProjectDir, appDir / "PROJECTS" / "Hall A");
    EXPECT_EQ(window->state().ParGenFile, appDir / "PROJECTS" / "Hall A" / "ParGen.xml");
    EXPECT_EQ(window->state().DmxDefaultsFile,
              appDir / "PROJECTS" / "Hall A" / "DMX_Default_Values.xml");
    EXPECT_EQ(window->state().ModbusMAccessFile,
              appDir / "PROJECTS" / "Hall A" / "ModbusM_SetAccess.xml");
    EXPECT_EQ(text(*window, "L_Name_Conf"), "Opened Configuration of the Converter : ");
    EXPECT_EQ(text(*window, "L_Name_Conf_L2"), "Hall A");
}

TEST_F(MainWindowTest, DropsADeletedConfigurationButKeepsItsName)
{
    Settings settings;
    settings.ProjectName = "Gone";
    // Both flags are needed for the update timer to run, as the check on updateTimer below shows.
    settings.EnableInternet = settings.EnableUpdate = true;
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    // A remembered project whose folder is missing leaves no project open and ParGenFile empty.
    EXPECT_FALSE(window->state().projectOpen());
    EXPECT_TRUE(window->state().ParGenFile.empty());
    EXPECT_EQ(text(*window, "L_Name_Conf"), "None Configuration Opened ");
    EXPECT_EQ(text(*window, "L_Name_Conf_L2"), "Use Step1 to open or create new configuration");
    // QTimer intervals are in milliseconds, so the check runs once a minute.
    EXPECT_TRUE(window->updateTimer()->isActive());
    EXPECT_EQ(window->updateTimer()->interval(), 60000);
    window->close();
    // The name of the missing project survives the close unchanged in the file.
    EXPECT_EQ(readSettingsFile(appDir / "Telvan.xml").ProjectName, "Gone");
}

TEST_F(MainWindowTest, LoadsTheRememberedLanguage)
{
    fs::create_directories(appDir / "LANGUAGE");
    // Lines have the form STRn = text. The \xB6 bytes around the STR9 text do not reach the label,
    // while its trailing space does. The //VERSION line supplies LanguageVersion.
    writeFile(
        appDir / "LANGUAGE" / "Italiano.lng",
        "STR1 = Passo 1\nSTR15 = Nuova\nSTR22 = Crea\nSTR9 = \xB6Nessuna \xB6\n//VERSION 1.3\n");
    Settings settings;
    settings.LanguageName = "Italiano";
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    EXPECT_EQ(text(*window, "L_Step_1"), "Passo 1");
    // STR15 gives Btn_New its text and STR22 its tooltip.
    EXPECT_EQ(button(*window, "Btn_New")->text(), "Nuova");
    EXPECT_EQ(button(*window, "Btn_New")->toolTip(), "Crea");
    EXPECT_EQ(text(*window, "L_Name_Conf"), "Nessuna ");
    EXPECT_EQ(window->state().LanguageVersion, "1.3");
}

TEST_F(MainWindowTest, LanguageChangeTranslatesTheConfigurationLabelsAndSetAccess)
{
    auto window = start();
    writeFile(appDir / "LANGUAGE" / "Deutsch.lng",
              "STR1 = Schritt 1\nSTR9 = Keine\nSTR17 = Aktualisieren\n");
    window->state().settings.LanguageName = "Deutsch";
    // A language change takes three steps in order: set the name in settings, reload the strings
    // from LanguageDir, then call applyLanguage so the widgets take the loaded strings.
    LoadLanguage(window->strings(), window->state().LanguageDir,
                 window->state().settings.LanguageName, window->state().LanguageVersion);
    window->applyLanguage();
    EXPECT_EQ(text(*window, "L_Step_1"), "Schritt 1");
    EXPECT_EQ(button(*window, "Btn_CreateBin")->text(), "Aktualisieren");
    EXPECT_EQ(text(*window, "L_Name_Conf"), "Keine");
    EXPECT_EQ(button(*window, "Btn_ModM_SetAccess")->text(), "Set Access"); // not in the file
    // After a reload with only STR1318 present, Set Access takes its text from that entry.
    writeFile(appDir / "LANGUAGE" / "Deutsch.lng", "STR1318 = Modbus-Zugriffe\n");
    LoadLanguage(window->strings(), window->state().LanguageDir,
                 window->state().settings.LanguageName, window->state().LanguageVersion);
    window->applyLanguage();
    EXPECT_EQ(button(*window, "Btn_ModM_SetAccess")->text(), "Modbus-Zugriffe");
}

// The start makes the main window alone; a dialog is made when first asked for, in the language
// chosen by then, and follows later changes like the others.
TEST_F(MainWindowTest, DialogsAreMadeWhenFirstAskedForInTheLanguageOfThatTime)
{
    // ProgramWindows owns the dialogs. Right after it is built, the main window has no QDialog
    // children, so no dialog was made at start.
    ProgramWindows windows(DataLocations::portable(appDir.path()), env.services());
    EXPECT_TRUE(windows.mainWindow().findChildren<QDialog*>().isEmpty());
    MainWindow& window = windows.mainWindow();
    writeFile(appDir / "LANGUAGE" / "Deutsch.lng", "STR1000 = Kommunikation\nSTR1414 = Lesen\n");
    window.state().settings.LanguageName = "Deutsch";
    LoadLanguage(window.strings(), window.state().LanguageDir, window.state().settings.LanguageName,
                 window.state().LanguageVersion);
    window.applyLanguage();
    // The first request builds the communication editor, after the language change, so its title
    // already comes from STR1000.
    EXPECT_EQ(windows.communicationEditor().windowTitle(), "Kommunikation");
    // Asking for the editor made exactly one dialog and no others.
    EXPECT_EQ(window.findChildren<QDialog*>().size(), 1);
    writeFile(appDir / "LANGUAGE" / "Deutsch.lng", "STR1000 = Parameter\n");
    LoadLanguage(window.strings(), window.state().LanguageDir, window.state().settings.LanguageName,
                 window.state().LanguageVersion);
    // The editor made earlier also takes the reloaded STR1000.
    window.applyLanguage();
    EXPECT_EQ(windows.communicationEditor().windowTitle(), "Parameter");
    EXPECT_EQ(&windows.communicationEditor(), &windows.communicationEditor()); // made once
}

// Qt's own buttons follow the chosen language when the system has Qt's translations.
TEST_F(MainWindowTest, QtsOwnTextsFollowTheChosenLanguage)
{
    QtTranslations translations;
    // use returns false when Qt's translation for the language cannot be loaded; the test then
    // skips rather than fails.
    if (!translations.use("Deutsch"))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    // English loads nothing and returns false, yet Qt's text reverts, so the German catalogue was
    // removed.
    EXPECT_FALSE(translations.use("English"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    auto window = start();
    // A fixed size: the window and every control below are placed by absolute coordinates.
    EXPECT_EQ(window->size(), QSize(694, 440));
    const struct
    {
        const char* name;
        QRect geometry;
    } buttons[] = {{"Btn_Info", {516, 8, 50, 50}},
                   {"Btn_Opz", {574, 8, 50, 50}},
                   {"Btn_Close", {632, 8, 50, 50}},
                   {"Btn_New", {80, 112, 170, 36}},
                   {"Btn_Open", {258, 112, 170, 36}},
                   {"Btn_Prm_Gen", {80, 156, 170, 36}},
                   {"Btn_ModM_SetAccess", {80, 200, 170, 36}},
                   {"Btn_DMX_Default", {80, 244, 170, 36}},
                   {"Btn_CreateBin", {80, 288, 170, 36}}};
    for (const auto& expected : buttons)
        EXPECT_EQ(button(*window, expected.name)->geometry(), expected.geometry) << expected.name;
    // Step labels sit 44 px apart from y = 128; step 3, for example, is at (16, 128 + 88) = (16,
    // 216). Only steps 1 to 5 are visible.
    for (int step = 1; step <= 8; ++step) {
        auto* label = window->findChild<QLabel*>(QString("L_Step_%1").arg(step));
        EXPECT_EQ(label->pos(), QPoint(16, 128 + 44 * (step - 1)));
        EXPECT_EQ(label->isVisibleTo(window.get()), step <= 5);
    }
    EXPECT_EQ(window->findChild<QLabel*>("L_Kolvar")->pos(), QPoint(565, 304));
    EXPECT_FALSE(window->findChild<QLabel*>("LL_Update")->isVisibleTo(window.get()));
    // Shape1 is a line one pixel high across the window, below the step buttons.
    EXPECT_EQ(window->findChild<QWidget*>("Shape1")->geometry(), QRect(10, 339, 674, 1));
    QLabel* nameConf = window->findChild<QLabel*>("L_Name_Conf");
    QLabel* nameConfL2 = window->findChild<QLabel*>("L_Name_Conf_L2");
    EXPECT_EQ(nameConf->pos(), QPoint(87, 75));
    EXPECT_EQ(nameConfL2->pos(), QPoint(87, 88));
    EXPECT_FALSE(nameConf->font().bold());
    EXPECT_FALSE(nameConfL2->font().bold());
}

TEST_F(MainWindowTest, TheMakersLinkOpensItsHomePage)
{
    auto window = start();
    // The label is given "#" as its link, and the window opens a fixed page instead. The recording
    // URL opener keeps the request and no browser is started.
    emit window->findChild<QLabel*>("L_Kolvar")->linkActivated("#");
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(urls.opened[0], "http://" TELVAN_MAKER_HOST "/HOME/default.asp?frompg=DE40217");
}

TEST_F(MainWindowTest, ClosesEvenWhenTheSettingsCannotBeWritten)
{
    // A directory in the settings file's place makes the write fail, yet the close must still
    // succeed and leave the directory as it was.
    fs::create_directory(appDir / "Telvan.xml");
    auto window = start();
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(fs::is_directory(appDir / "Telvan.xml"));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(MainWindowTest, UpdateDeviceRebuildsAndRewritesBothImagesEachTime)
{
    fs::create_directories(appDir / "PROJECTS" / "P");
    Settings settings;
    settings.ProjectName = "P";
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    const fs::path bin = appDir / "PROJECTS" / "P" / "bin";
    button(*window, "Btn_CreateBin")->click();
    // No box on success: bank1.bin is 2048 bytes and bank2.bin is 512 + 32 × 1024 = 33280 bytes.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(fs::file_size(bin / "bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(bin / "bank2.bin"), 512u + 1024u * 32u);
    const std::string first = readFile(bin / "bank1.bin");
    // With bank1.bin overwritten, a second click rebuilds it instead of keeping the existing file,
    // and the rebuild gives the same bytes as the first.
    writeFile(bin / "bank1.bin", "stale");
    button(*window, "Btn_CreateBin")->click();
    EXPECT_EQ(readFile(bin / "bank1.bin"), first);
}

// While another program holds the configuration, Update Device neither builds nor sends.
TEST_F(MainWindowTest, UpdateDeviceWaitsForNobodyWhileTheConfigurationIsHeld)
{
    fs::create_directories(appDir / "PROJECTS" / "P" / "bin");
    Settings settings;
    settings.ProjectName = "P";
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    std::string failure;
    // The test takes the project folder's lock itself, in place of another program. tryLock puts
    // the reason in failure when it cannot take the lock.
    std::optional<FolderLock> held = FolderLock::tryLock(appDir / "PROJECTS" / "P", failure);
    ASSERT_TRUE(held) << failure;
    button(*window, "Btn_CreateBin")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Said once, in the user's words, with no reason of the system's after it.
    EXPECT_EQ(boxes.shown[0].text, "Another program is updating or changing this configuration. "
                                   "Try again when it has finished.");
    // The bin folder exists but stays empty: no image was built.
    EXPECT_FALSE(fs::exists(appDir / "PROJECTS" / "P" / "bin" / "bank1.bin"));
}

// An exception that escapes an event handler is said, and the program goes on.
TEST_F(MainWindowTest, AnExceptionInAnEventHandlerIsShownNotFatal)
{
    // The binary's application object must be a GuardedApplication; otherwise dynamic_cast yields
    // null and the ASSERT stops here.
    auto* application = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    std::string shown;
    // onFailure receives the exception's message. It is reset afterwards so no later failure
    // writes into this test's local variable.
    application->onFailure = [&](const std::string& reason) { shown = reason; };
    class Throwing : public QObject
    {
    public:
        bool event(QEvent*) override { throw std::runtime_error("a fault in a handler"); }
    } throwing;
    QEvent event(QEvent::User);
    // sendEvent returns false because the handler never returned normally.
    EXPECT_FALSE(QCoreApplication::sendEvent(&throwing, &event));
    application->onFailure = nullptr;
    EXPECT_EQ(shown, "a fault in a handler");
}

TEST_F(MainWindowTest, UpdateDeviceShowsABuildErrorAndWritesNothing)
{
    fs::create_directories(appDir / "PROJECTS" / "P" / "bin");
    // This row of Modbus_Read has no Type attribute, so the build fails. The error names the file,
    // the table, the row counted from 1 and the missing attribute.
    writeFile(appDir / "PROJECTS" / "P" / "ModbusM_SetAccess.xml",
              "<EtherNetIP_to_Modbus><Modbus_Read><row Enable=\"Y\" Slave_ID=\"1\"/></Modbus_Read>"
              "</EtherNetIP_to_Modbus>");
    Settings settings;
    settings.ProjectName = "P";
    writeSettingsFile(appDir / "Telvan.xml", settings);
    auto window = start();
    button(*window, "Btn_CreateBin")->click();
    EXPECT_EQ(boxes.shown,
              (std::vector<ShownBox>{{ShownBox::Kind::Error,
                                      "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute is "
                                      "missing: Type"}}));
    EXPECT_FALSE(fs::exists(appDir / "PROJECTS" / "P" / "bin" / "bank1.bin"));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Adds nothing: test::ProgramFixture's start, openProject, main() and windows are enough here.
class CentredWindowsTest : public test::ProgramFixture
{};

// Without a window manager the main window once opened at the screen's corner.
TEST_F(CentredWindowsTest, EveryWindowOpensInTheMiddleOfTheMainWindowsScreen)
{
    start();
    openProject("P");
    const QRect screen = main().screen()->availableGeometry();
    // Shows the window so it has a frame, then accepts it when on each axis it is within 1 px of
    // the screen's centre, or against the screen's left or top edge.
    const auto centred = [&](QWidget& window) {
        window.show();
        // Each way, centred, or kept at the screen's edge when the window is larger.
        const QRect frame = window.frameGeometry();
        const QPoint offset = frame.center() - screen.center();
        const bool result = (std::abs(offset.x()) <= 1 || frame.left() == screen.left()) &&
                            (std::abs(offset.y()) <= 1 || frame.top() == screen.top());
        window.hide();
        return result;
    };
    EXPECT_TRUE(centred(main()));
    main().move(0, 0); // a window the user moved keeps its place; the dialogs follow the screen
    QWidget* dialogs[] = {&windows->newConfigurationDialog(),
                          &windows->openConfigurationDialog(),
                          &windows->dmxDefaultsEditor(),
                          &windows->communicationEditor(),
                          &windows->accessTableEditor(),
                          &windows->updateDialog(),
                          &windows->aboutDialog(),
                          &windows->optionsDialog()};
    for (QWidget* dialog : dialogs)
        EXPECT_TRUE(centred(*dialog)) << dialog->objectName().toStdString();
}

} // namespace
} // namespace telvan

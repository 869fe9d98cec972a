/*
 * Tests the options and about dialogs by writing language files, flag pictures and settings into
 * appDir, starting the program, and then driving widgets found by their object names. The
 * fixture's boxes scripts the answers to questions and records each box shown, env.http.reply sets
 * what the version request returns, and urls records each link opened. Languages and flags are
 * read again each time the dialog is shown, so some tests change the LANGUAGE folder between two
 * shows. Only Ok stores the options, and the main window then writes Telvan.xml.
 */
#include "options/OptionsDialog.h"
#include "app/UiText.h"
#include "options/AboutDialog.h"

#include "ProgramFixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::ShownBox;
using test::writeFile;

// Helpers find widgets by object name. Language slots 1 to 6 are the labels L_L1 to L_L6, and
// their flags are I_L1 to I_L6.
class OptionsDialogTest : public ProgramFixture
{
protected:
    // This does not call start(), so each test writes its files first and then calls start()
    // itself.
    void SetUp() override { fs::create_directories(appDir / "LANGUAGE"); }
    OptionsDialog& dialog() { return windows->optionsDialog(); }
    void addLanguages(std::initializer_list<const char*> names)
    {
        // Writes one file per name with the single entry STR1. For example, "Italiano" gives
        // Italiano.lng containing "STR1 = Italiano 1", which is the text the later test expects in
        // the main window's L_Step_1.
        for (const char* name : names)
            writeFile(appDir / "LANGUAGE" / (std::string(name) + ".lng"),
                      std::string("STR1 = ") + name + " 1\n");
    }
    void addFlag(const char* name)
    {
        // A 48×48 plain red picture saved as BMP. A failing ASSERT here only leaves this helper;
        // the test itself goes on.
        QImage flag(48, 48, QImage::Format_RGB32);
        flag.fill(Qt::red);
        ASSERT_TRUE(
            flag.save(QString::fromStdString((appDir / "LANGUAGE" / name).string()), "BMP"));
    }
    QLabel* label(const char* name) { return dialog().findChild<QLabel*>(name); }
    QPushButton* button(const char* name) { return dialog().findChild<QPushButton*>(name); }
    // isVisibleTo(&dialog()) checks the label relative to the dialog, so the result does not
    // depend on whether the dialog is on screen.
    bool slotShown(int slot)
    {
        return label(QString("L_L%1").arg(slot).toLatin1())->isVisibleTo(&dialog());
    }
    bool flagShown(int slot)
    {
        return label(QString("I_L%1").arg(slot).toLatin1())->isVisibleTo(&dialog());
    }
    QCheckBox* box(const char* name) { return dialog().findChild<QCheckBox*>(name); }
};

// Six slots per page, so seven languages make two pages: page 2 shows only the seventh, G7, in
// slot 1. Names keep their case, as "b2" shows.
TEST_F(OptionsDialogTest, SevenLanguagesMakeTwoPages)
{
    addLanguages({"A1", "b2", "C3", "d4", "E5", "f6", "G7"});
    start();
    dialog().show();
    EXPECT_EQ(label("L_Page_Lang")->text(), "Page 1 / 2");
    // No English.lng is written, yet English is the language in use.
    EXPECT_EQ(label("L_Sel_Lang")->text(), "Selected Language : English");
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_TRUE(slotShown(slot)) << slot;
    EXPECT_EQ(label("L_L2")->text(), "b2");
    EXPECT_FALSE(button("Btn_Prev")->isVisibleTo(&dialog()));
    EXPECT_TRUE(button("Btn_Next")->isVisibleTo(&dialog()));
    button("Btn_Next")->click();
    EXPECT_EQ(label("L_Page_Lang")->text(), "Page 2 / 2");
    EXPECT_TRUE(slotShown(1));
    EXPECT_EQ(label("L_L1")->text(), "G7");
    EXPECT_FALSE(slotShown(2));
    EXPECT_TRUE(button("Btn_Prev")->isVisibleTo(&dialog()));
    EXPECT_FALSE(button("Btn_Next")->isVisibleTo(&dialog()));
    dialog().reject();
}

// Six languages exactly fill one page, so neither Prev nor Next is shown.
TEST_F(OptionsDialogTest, SixLanguagesOnePageAndNoneAtAll)
{
    addLanguages({"A1", "B2", "C3", "D4", "E5", "F6"});
    start();
    dialog().show();
    EXPECT_EQ(label("L_Page_Lang")->text(), "Page 1 / 1");
    EXPECT_FALSE(button("Btn_Prev")->isVisibleTo(&dialog()));
    EXPECT_FALSE(button("Btn_Next")->isVisibleTo(&dialog()));
    dialog().reject();

    // The folder is emptied after start(), and the next show reads it again. Zero languages give
    // "Page 1 / 0", and Next leaves the page at 1.
    fs::remove_all(appDir / "LANGUAGE");
    fs::create_directory(appDir / "LANGUAGE");
    dialog().show();
    EXPECT_EQ(label("L_Page_Lang")->text(), "Page 1 / 0");
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_FALSE(slotShown(slot));
    button("Btn_Next")->click();
    EXPECT_EQ(dialog().Show_Page(), 1);
    dialog().reject();
}

// The order ignores case: Deutsch, english, Italiano. Slot 2 has no picture of its own, and slot
// 3's .bmp cannot be read, so both flags are hidden while slot 3's name still shows.
TEST_F(OptionsDialogTest, SortedIgnoringCaseWithFlagsFallingBack)
{
    addLanguages({"english", "Deutsch", "Italiano"});
    addFlag("Deutsch.bmp");
    writeFile(appDir / "LANGUAGE" / "Italiano.bmp", "not a picture");
    start();
    dialog().show();
    EXPECT_EQ(dialog().SL_Languages(),
              (std::vector<std::string>{"Deutsch.lng", "english.lng", "Italiano.lng"}));
    EXPECT_TRUE(flagShown(1));
    EXPECT_FALSE(flagShown(2)); // no picture and no default picture
    EXPECT_FALSE(flagShown(3)); // a file that is no picture
    EXPECT_TRUE(slotShown(3));
    dialog().reject();
    // Once DefaultFlag.bmp exists, the next show gives english's slot that picture.
    addFlag("DefaultFlag.bmp");
    dialog().show();
    EXPECT_TRUE(flagShown(2));
    dialog().reject();
}

TEST_F(OptionsDialogTest, ChoosingALanguageThenCancelKeepsItForThisRunOnly)
{
    addLanguages({"Deutsch", "Italiano"});
    addFlag("Italiano.bmp");
    start();
    dialog().show();
    // The first question, raised by clicking the name, is answered No, so the main window stays in
    // English. The second, raised by clicking the flag, is answered Yes.
    boxes.answers = {false, true};
    QTest::mouseClick(label("L_L2"), Qt::LeftButton);
    EXPECT_EQ(windows->mainWindow().findChild<QLabel*>("L_Step_1")->text(), "Step 1");
    QTest::mouseClick(label("I_L2"), Qt::LeftButton); // the flag does what the name does
    EXPECT_EQ(boxes.shown,
              (std::vector<ShownBox>(
                  2, {ShownBox::Kind::Question,
                      "Do you want to change the Language from English to Italiano?"})));
    // Yes applies the language to the main window at once, taking L_Step_1 from Italiano.lng's
    // STR1.
    EXPECT_EQ(windows->mainWindow().findChild<QLabel*>("L_Step_1")->text(), "Italiano 1");
    EXPECT_EQ(label("L_Sel_Lang")->text(), "Selected Language : Italiano");
    EXPECT_EQ(label("L_Page_Lang")->text(), "Page 1 / 1");
    // Cancel puts the stored LanguageName back to English. The restart after destroying the
    // windows then shows English text, so the choice lasted only for that run.
    button("Btn_Cancel")->click();
    EXPECT_EQ(state().settings.LanguageName, "English");
    main().close();
    windows.reset();
    start();
    EXPECT_EQ(main().findChild<QLabel*>("L_Step_1")->text(), "Step 1");
}

// whenModalShown drives the dialog that Btn_Opz opens modally. The click returns only after Ok, so
// Telvan.xml can be read right after it.
TEST_F(OptionsDialogTest, OkStoresTheFlagsAsTickedAndTheMainWindowSavesThem)
{
    addLanguages({"Deutsch"});
    start();
    whenModalShown([this](QWidget*) {
        boxes.answers = {true};
        QTest::mouseClick(label("L_L1"), Qt::LeftButton);
        // With Internet not ticked, the update box can still be ticked, but it and the check
        // button stay disabled. Its ticked state is still stored, yet the timer stays off because
        // Internet is off.
        box("CB_Update")->setChecked(true);
        EXPECT_FALSE(box("CB_Update")->isEnabled());
        EXPECT_FALSE(button("Btn_Check_Update")->isEnabled());
        box("CB_Soft_Set_Jump_Table")->setChecked(true);
        button("Btn_OK")->click();
    });
    main().findChild<QPushButton*>("Btn_Opz")->click();
    const Settings saved = readSettingsFile(appDir / "Telvan.xml");
    EXPECT_EQ(saved.LanguageName, "Deutsch");
    EXPECT_FALSE(saved.EnableInternet);
    EXPECT_TRUE(saved.EnableUpdate);
    EXPECT_TRUE(saved.JumpFieldTables);
    EXPECT_FALSE(saved.DoubleClickAutoSize);
    EXPECT_FALSE(main().updateTimer()->isActive());
}

// The program's version is 1.000, as the about test shows. A reply of 1.001 counts as newer and
// gives the link notice; a reply of 1.000 gives "No Update Available".
TEST_F(OptionsDialogTest, TheManualCheckShowsTheNotice)
{
    start();
    dialog().show();
    // The check button is enabled only when both Internet and update are ticked.
    box("CB_En_Con")->setChecked(true);
    box("CB_Update")->setChecked(true);
    EXPECT_TRUE(button("Btn_Check_Update")->isEnabled());
    QLabel* notice = label("LL_Check_Update");
    EXPECT_TRUE(notice->isHidden());
    env.http.reply = "VER. 1.001";
    button("Btn_Check_Update")->click();
    // The check runs beside the event loop; the button waits for its answer.
    EXPECT_FALSE(button("Btn_Check_Update")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isHidden(); }, 5000));
    EXPECT_TRUE(button("Btn_Check_Update")->isEnabled());
    EXPECT_TRUE(notice->text().contains("New Version Available. Click Here for more Details"));
    // The link's own argument is ignored: the download page is opened whatever text is activated.
    emit notice->linkActivated("x");
    EXPECT_EQ(urls.opened.back(),
              "http://" TELVAN_MAKER_HOST "/Home/download/download.asp#RA40217");
    env.http.reply = "VER. 1.000";
    button("Btn_Check_Update")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->text() == "No Update Available"; }, 5000));
    EXPECT_EQ(env.http.urls.back(),
              "http://" TELVAN_MAKER_HOST "/home/download/GetversionSW.asp?nomesw=DE40217");
    dialog().reject();
}

TEST_F(OptionsDialogTest, UpdateTimerRulesAndTheAutomaticCheck)
{
    Settings settings;
    settings.EnableInternet = true;
    // Written before start() so that the program starts with Internet enabled but update not
    // ticked, which leaves the timer off.
    writeSettingsFile(appDir / "Telvan.xml", settings);
    start();
    QTimer* timer = main().updateTimer();
    EXPECT_FALSE(timer->isActive());
    state().settings.EnableUpdate = true;
    main().updateTimerEnabling();
    EXPECT_TRUE(timer->isActive());
    // The first check comes after 60000 ms; after any check has answered, the interval becomes
    // 7200000 ms.
    EXPECT_EQ(timer->interval(), 60000);
    const int left = timer->remainingTime();
    QTest::qWait(20);
    main().updateTimerEnabling(); // a running timer keeps its count
    EXPECT_LT(timer->remainingTime(), left);

    QLabel* notice = main().findChild<QLabel*>("LL_Update");
    env.http.reply = "VER. 2.000";
    // The check runs beside the event loop; the timer starts again once it has answered.
    main().checkForNewVersion();
    // The timer is stopped while a check is running and started again once the answer arrives, so
    // waiting for isActive waits for the answer.
    EXPECT_FALSE(timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer->isActive(); }, 5000));
    EXPECT_TRUE(notice->isVisibleTo(&main()));
    EXPECT_TRUE(notice->text().contains("New Version Available. Click Here for more Details"));
    EXPECT_EQ(timer->interval(), 7200000);
    EXPECT_TRUE(timer->isActive());
    // An empty reply hides a notice that is already shown.
    env.http.reply = "";
    main().checkForNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer->isActive(); }, 5000));
    EXPECT_FALSE(notice->isVisibleTo(&main()));
    // Clearing either flag stops the timer; this turns off Internet with update still ticked.
    state().settings.EnableInternet = false;
    main().updateTimerEnabling();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(OptionsDialogTest, AboutBoxShowsTheCodesAndOpensTheMakersPage)
{
    // The "//VERSION 2.3" line of English.lng is what Label7 shows.
    writeFile(appDir / "LANGUAGE" / "English.lng", "//VERSION 2.3\n");
    start();
    AboutDialog& about = windows->aboutDialog();
    about.show();
    // Wider and taller than the device's box: the folders this run uses are listed under it.
    EXPECT_EQ(about.size(), QSize(560, 256));
    EXPECT_EQ(about.findChild<QLabel*>("L_Mode")->text(), "Files: portable");
    EXPECT_EQ(about.findChild<QLabel*>("L_Settings")->toolTip(),
              "Settings: " + qpath(appDir / "Telvan.xml"));
    EXPECT_EQ(about.findChild<QLabel*>("Label2")->text(), "DMX / Modbus Master - Converter");
    EXPECT_EQ(about.findChild<QLabel*>("Label9")->text(), "DE40217");
    EXPECT_EQ(about.findChild<QLabel*>("Label10")->text(), "1.000");
    EXPECT_EQ(about.findChild<QLabel*>("Label12")->text(), "VO40217");
    EXPECT_EQ(about.findChild<QLabel*>("Label7")->text(), "2.3");
    QTest::mouseClick(about.findChild<QLabel*>("Image2"), Qt::LeftButton);
    EXPECT_EQ(urls.opened.back(), "http://" TELVAN_MAKER_HOST "/HOME/default.asp?frompg=DE40217");
    about.reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(OptionsDialogTest, SettingsThatCannotBeSavedAfterOkAreReported)
{
    start();
    // A folder standing where Telvan.xml should be makes saving after Ok fail. One box names the
    // file, and the folder is left as it was.
    fs::create_directory(appDir / "Telvan.xml");
    whenModalShown([this](QWidget*) { button("Btn_OK")->click(); });
    main().findChild<QPushButton*>("Btn_Opz")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("Telvan.xml"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(appDir / "Telvan.xml"));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Translations once showed "&amp;" literally, or broke their link at a "<".
TEST_F(OptionsDialogTest, TranslatedNoticesShowMarkupCharactersAsTyped)
{
    // The text holds every HTML-special character: <, >, &, " and '.
    const std::string odd = "<b>Neu</b> & \"mehr\" > 'x'";
    writeFile(appDir / "LANGUAGE" / "English.lng",
              "STR19 = " + odd + "\nSTR314 = " + odd + "\nSTR315 = " + odd + "\n");
    start();
    // Rich-text labels are parsed as HTML and compared as plain text, so markup that is escaped
    // correctly shows exactly the typed characters.
    const auto shownText = [](QLabel* label) {
        if (label->textFormat() == Qt::PlainText)
            return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    };
    dialog().show();
    box("CB_En_Con")->setChecked(true);
    box("CB_Update")->setChecked(true);
    QLabel* notice = label("LL_Check_Update");
    env.http.reply = "VER. 9.000";
    button("Btn_Check_Update")->click();
    // Waits for the button rather than the notice, since from the second check on the notice is
    // already visible before the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Btn_Check_Update")->isEnabled(); }, 5000));
    EXPECT_EQ(shownText(notice), QString::fromStdString(odd));
    // The newer-version notice stays a link, even though its translated text contains markup
    // characters.
    EXPECT_TRUE(notice->text().startsWith("<a href=\"http://"));
    env.http.reply = "VER. 1.000";
    button("Btn_Check_Update")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Btn_Check_Update")->isEnabled(); }, 5000));
    // The "no update" notice is plain text, so the typed characters appear unescaped.
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->text(), QString::fromStdString(odd));
    dialog().reject();

    QLabel* mainNotice = main().findChild<QLabel*>("LL_Update");
    env.http.reply = "VER. 9.000";
    main().checkForNewVersion();
    // The main window's check has answered once its timer is running again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main().updateTimer()->isActive(); }, 5000));
    EXPECT_EQ(shownText(mainNotice), QString::fromStdString(odd));
}

} // namespace
} // namespace telvan

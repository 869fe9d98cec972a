/*
 * Tests the Ethernet update dialog through the whole program. Each test starts the windows in a
 * fresh folder, opens configuration P and puts a firmware file in MASTER. The tests then drive the
 * address fields and options and check the message boxes shown, the addresses pinged, the job file
 * and arguments the updater got, and the archive of past updates. Updaters are shell scripts
 * written beside the program. buildImages copies the golden project files and builds the device
 * images an update sends. The history dialog and the PDF report are checked against the same
 * recorded updates.
 */
#include "update/UpdateDialog.h"
#include "update/Evidence.h"

#include "ProgramFixture.h"
#include "app/MainWindow.h"
#include "image/DeviceImages.h"
#include "update/HistoryDialog.h"
#include "update/HistoryModel.h"
#include "update/UpdateArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::readFile;
using test::ShownBox;
using test::writeFile;

class UpdateDialogTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        // Must come after start(), since openProject reaches the state through the main window.
        openProject("P");
        // Option "Firmware + Configuration" needs this file;
        // AMissingFirmwareIsRefusedBeforeAnythingIsSent removes it.
        writeFile(appDir / "MASTER" / "Vur40217.sim", "firmware");
    }
    UpdateDialog& dialog() { return windows->updateDialog(); }
    // Execute, and the wait until the update has ended (it runs beside the event loop). The
    // golden configuration's warnings (overlaps, poll times) are asked about and accepted; the
    // question is left out of the boxes shown.
    void execute()
    {
        // askAndUpdate returns while the update still runs, so the wait of up to 20 s on
        // updating() is what makes the later checks see its end. The single true answer accepts
        // the warnings question.
        boxes.answers = {true};
        dialog().askAndUpdate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog().updating(); }, 20000));
        // With the questions removed, tests can compare boxes.shown with only the errors and
        // information they expect.
        std::erase_if(boxes.shown,
                      [](const ShownBox& box) { return box.kind == ShownBox::Kind::Question; });
        // Left-over answers would otherwise accept a question asked later.
        boxes.answers.clear();
    }
    QLineEdit* field(int number)
    {
        // The fields are found by object name, E_IP1 to E_IP4; a missing name gives null and
        // fields() would crash.
        return dialog().findChild<QLineEdit*>(QString("E_IP%1").arg(number));
    }
    QStringList fields()
    {
        return {field(1)->text(), field(2)->text(), field(3)->text(), field(4)->text()};
    }
    QComboBox* options() { return dialog().findChild<QComboBox*>("CB_Update_Options"); }
    QCheckBox* readBack() { return dialog().findChild<QCheckBox*>("CB_Update_Option_Read_Back"); }
    void setAddress(const QStringList& parts)
    {
        // parts needs four entries; field n takes parts[n - 1].
        for (int number = 1; number <= 4; ++number)
            field(number)->setText(parts[number - 1]);
    }
    // A stand-in updater beside the program that records how it was started.
    void installUpdater()
    {
        // The script writes its argument count to updater-arguments and copies the job file beside
        // it to job-seen.xml, so tests can read what the dialog wrote for the updater.
        const fs::path updater = appDir / "Ethernet_Update";
        writeFile(
            updater,
            "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/updater-arguments\"\n"
            "cp \"$(dirname \"$0\")/Ethernet_Update.xml\" \"$(dirname \"$0\")/job-seen.xml\"\n");
        // owner_all includes execute; without it the script could not be started.
        fs::permissions(updater, fs::perms::owner_all);
    }
    // The golden configuration's files and images in the open configuration, as Update Device
    // builds them before this dialog; without the golden's one error (a default of 300), which
    // would refuse the update.
    void buildImages(const std::function<void(std::string&)>& editDefaults = {})
    {
        const fs::path golden = fs::path(TELVAN_FIXTURES) / "golden" / "project";
        for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"}) {
            std::string text = readFile(golden / name);
            if (std::string(name) == "DMX_Default_Values.xml") {
                // Replaces the first "300" with its quotes, 5 characters, by "30". editDefaults
                // runs after this, so it sees the edited text.
                text.replace(text.find("\"300\""), 5, "\"30\"");
                if (editDefaults)
                    editDefaults(text);
            }
            writeFile(projectFile(name), text);
        }
        // The telvan:: prefix is needed because this member function hides the free buildImages.
        const ImageBuild build = telvan::buildImages(state().ProjectDir);
        // An ASSERT here only leaves this helper, not the calling test.
        ASSERT_FALSE(build.problem());
        ASSERT_FALSE(writeDeviceImages(state().ProjectDir, build.images));
    }
};

TEST_F(UpdateDialogTest, FirstShowingOffersTheRememberedAddressAndDefaults)
{
    dialog().show();
    // The device's dialog with the section of what changes under its options.
    EXPECT_EQ(dialog().size(), QSize(449, 290));
    EXPECT_EQ(dialog().windowTitle(), "Update Device by Ethernet (UDP)");
    // The settings' starting address, split into the four fields.
    EXPECT_EQ(fields(), (QStringList{"192", "168", "2", "205"}));
    EXPECT_EQ(options()->count(), 3);
    // Index 0 is this option; tests choose index 2 for "Configuration".
    EXPECT_EQ(options()->currentText(), "Firmware + Configuration");
    EXPECT_TRUE(readBack()->isChecked());
    dialog().reject();
}

TEST_F(UpdateDialogTest, TheDotMovesToTheNextFieldAndIsNeverTyped)
{
    dialog().show();
    for (int number = 1; number <= 4; ++number)
        field(number)->clear();
    field(1)->setFocus();
    QTest::keyClicks(field(1), "192");
    // The dot moves focus to field 2 and is not typed, so the keys typed into the focused widget
    // land in field 2.
    QTest::keyClick(field(1), '.');
    QTest::keyClicks(dialog().focusWidget(), "168");
    EXPECT_EQ(fields(), (QStringList{"192", "168", "", ""}));
    // The last field has no next one; its dot is still dropped, leaving "5".
    QTest::keyClicks(field(4), "5.");
    EXPECT_EQ(field(4)->text(), "5");
    dialog().reject();
}

TEST_F(UpdateDialogTest, AnUnusableRememberedAddressLeavesTheFields)
{
    for (const char* remembered : {"10.1.1", "10.1.1.300", ""}) {
        setAddress({"7", "7", "7", "7"});
        state().settings.LastIpAddress = remembered;
        dialog().show();
        EXPECT_EQ(fields(), (QStringList{"7", "7", "7", "7"})) << remembered;
        dialog().reject();
    }
}

TEST_F(UpdateDialogTest, FailedChecksShowTheirMessageAndChangeNothing)
{
    installUpdater();
    // A single failed ping gives the warning and ping_res 2.
    env.echo.script = {false};
    dialog().show();
    options()->setCurrentIndex(2);
    execute();
    EXPECT_EQ(dialog().ping_res, 2);
    env.echo.script.clear();
    env.echo.fail = true;
    // With echo.fail set and field 3 blank, the fields are joined as they stand, "192.168..205",
    // the error box follows and ping_res is 0.
    setAddress({"192", "168", "", "205"});
    execute();
    EXPECT_EQ(dialog().ping_res, 0);
    EXPECT_EQ(boxes.shown,
              (std::vector<ShownBox>{{ShownBox::Kind::Warning, "Device Not Found!"},
                                     {ShownBox::Kind::Error, "Error!!! Check the Ip Address"}}));
    EXPECT_EQ(env.echo.addresses.back(), "192.168..205");
    // Neither failed run saves the chosen option or the address; both keep their starting values,
    // and no job file is written.
    EXPECT_EQ(state().UpdateOptionIndex, 0);
    EXPECT_EQ(state().settings.LastIpAddress, "192.168.2.205");
    EXPECT_FALSE(fs::exists(appDir / "Ethernet_Update.xml"));
    dialog().reject();
}

TEST_F(UpdateDialogTest, UpdateDeviceRunsFromImagesToTheUpdater)
{
    installUpdater();
    env.clock.real = true; // the updater really runs, and is waited for
    env.echo.real = true;
    state().settings.LastIpAddress = "127.0.0.1";
    // The click below opens the dialog modally and returns only once it is closed. The checks
    // therefore run from a zero timer inside the modal loop, and reject ends it.
    whenModalShown([this](QWidget* shown) {
        EXPECT_EQ(shown, &dialog());
        EXPECT_EQ(fields(), (QStringList{"127", "0", "0", "1"}));
        options()->setCurrentIndex(2);
        readBack()->setChecked(false);
        execute();
        static_cast<QDialog*>(shown)->reject();
    });
    // This path builds and writes the images into bin before the dialog opens, which is why no
    // buildImages call is needed.
    main().findChild<QPushButton*>("Btn_CreateBin")->click();
    EXPECT_EQ(boxes.shown,
              (std::vector<ShownBox>{{ShownBox::Kind::Information,
                                      "The updater ended without an error: the device has been "
                                      "updated."}}));
    EXPECT_EQ(fs::file_size(projectFile("bin") / "bank1.bin"), 2048u);
    // The updater gets no arguments; everything it needs is in the job file.
    EXPECT_EQ(readFile(appDir / "updater-arguments"), "0\n");
    const std::string job = readFile(appDir / "job-seen.xml");
    EXPECT_NE(job.find("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"), std::string::npos);
    EXPECT_NE(job.find((projectFile("bin") / "bank2.bin").string()), std::string::npos);
    // With "Configuration", the firmware is left out of the job.
    EXPECT_EQ(job.find("Vur40217.sim"), std::string::npos);
    // The unchecked read back is written as 0.
    EXPECT_NE(job.find("<Ope_Read_Back>0</Ope_Read_Back>"), std::string::npos);
    EXPECT_EQ(state().settings.LastIpAddress, "127.0.0.1");
    EXPECT_EQ(state().UpdateOptionIndex, 2);
    // A finished run stores the address, the option and read back in the state.
    EXPECT_FALSE(state().UpdateReadBack);

    // The next showing takes its choices from that stored state.
    dialog().show(); // the next showing keeps the choices of this run
    EXPECT_EQ(options()->currentText(), "Configuration");
    EXPECT_FALSE(readBack()->isChecked());
    dialog().reject();
}

// "192.168.002.010" was once refused by the strict address check with "Check the IP Address".
TEST_F(UpdateDialogTest, FieldsWithLeadingZerosOrBlanksGiveTheirDecimalAddress)
{
    installUpdater();
    buildImages();
    env.clock.real = true; // the updater really runs, and is waited for
    // One true answer for the one ping.
    env.echo.script = {true};
    dialog().show();
    // " 168" has a blank and "002" and "010" have leading zeros. Each is read as decimal, so "010"
    // gives 10, not 8, and the address is 192.168.2.10.
    setAddress({"192", " 168", "002", "010"});
    execute();
    // The updater's success message is the only box, since execute drops the question.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Information) << boxes.shown[0].text;
    EXPECT_EQ(env.echo.addresses.back(), "192.168.2.10");
    EXPECT_EQ(state().settings.LastIpAddress, "192.168.2.10");
    EXPECT_NE(
        readFile(appDir / "job-seen.xml").find("<IP_Address_Dev>192.168.2.10</IP_Address_Dev>"),
        std::string::npos);
    dialog().reject();
}

TEST_F(UpdateDialogTest, ReportIsWrittenForTheOpenConfigurationAndOpened)
{
    buildImages();
    const fs::path pdf = appDir / "P report.pdf";
    ASSERT_TRUE(main().writeReport(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);
    EXPECT_EQ(readFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(urls.opened.back(), "file://" + pdf.string());
    EXPECT_TRUE(boxes.shown.empty());

    // The technician and remarks the window asks for go on the report.
    ASSERT_TRUE(main().writeReport(pdf, "J. Rossi", "Pumps checked"));
    const std::optional<std::string> text = test::pdfText(pdf, false);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("J. Rossi"), std::string::npos);
    EXPECT_NE(text->find("Pumps checked"), std::string::npos);

    // Evidence kept in the folder is printed as asked and listed in the history.
    Evidence probe;
    probe.line = "127.0.0.1:1502 (Modbus TCP)";
    // Designated initializers must follow the declaration order of the rule's fields.
    probe.rules = {{.table = AccessTableKind::Read,
                    .row = 2,
                    .mnemonic = "Relays",
                    .slave = 2,
                    .asked = "1 (read coils), 0 +8",
                    .outcome = "time-out",
                    .failed = true,
                    .values = {},
                    .timeMs = std::nullopt,
                    .counts = std::nullopt}};
    // Keeping fails the test unless the result has a file.
    ASSERT_TRUE(
        keepEvidence(state().ProjectDir, probe, std::chrono::system_clock::from_time_t(1765800000))
            .file);
    // Latest prints the kept evidence; each expected phrase is named on failure.
    ASSERT_TRUE(main().writeReport(pdf, {}, {}, EvidenceShown::Latest));
    const std::optional<std::string> withEvidence = test::pdfText(pdf, false);
    ASSERT_TRUE(withEvidence);
    for (const char* expected : {"Evidence of the bus", "127.0.0.1:1502 (Modbus TCP)", "time-out",
                                 "Made with other images than the ones described here"})
        EXPECT_NE(withEvidence->find(expected), std::string::npos) << expected;
    // None leaves the evidence section out of the report.
    ASSERT_TRUE(main().writeReport(pdf, {}, {}, EvidenceShown::None));
    EXPECT_EQ(test::pdfText(pdf, false)->find("Evidence of the bus"), std::string::npos);
    HistoryDialog& history = windows->historyDialog();
    history.show();
    ASSERT_EQ(history.evidence()->rowCount(), 1);
    EXPECT_EQ(history.evidence()->item(0, 1)->text(), "Test on the bus");
    EXPECT_EQ(history.evidence()->item(0, 4)->text(), "1");
    history.hide();

    // A missing folder makes writeReport return false and show one box. rfind(prefix, 0) == 0
    // tests that the text starts with the prefix.
    EXPECT_FALSE(main().writeReport(appDir / "no-such-folder" / "r.pdf"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.rfind("The report could not be written: ", 0), 0u);
}

// A missing updater is said, with where to put it, before anything is done: no ping, no job
// file, no record.
TEST_F(UpdateDialogTest, AMissingUpdaterIsReported)
{
    // No updater is installed in this test.
    buildImages();
    env.echo.script = {true};
    dialog().show();
    // It fails at once, so updating() is already false and no wait is needed.
    dialog().askAndUpdate();
    EXPECT_FALSE(dialog().updating());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The updater program Ethernet_Update is missing. Put it into " +
                                       appDir.path().string() +
                                       ", where it is looked for, and try again.");
    EXPECT_TRUE(env.echo.addresses.empty());
    EXPECT_FALSE(fs::exists(appDir / "Ethernet_Update.xml"));
    EXPECT_FALSE(fs::exists(projectFile("history")));
    dialog().reject();
}

// The updater runs beside the event loop: the windows keep working while it runs, the steps and
// the time it has been running are shown, and Stop ends the wait (the record says nothing of an
// end it did not see).
TEST_F(UpdateDialogTest, TheWindowsKeepWorkingWhileTheUpdaterRunsAndStopEndsTheWait)
{
    const fs::path updater = appDir / "Ethernet_Update";
    // Sleeping 3 s keeps the update running while the test looks at the dialog and clicks Stop.
    writeFile(updater, "#!/bin/sh\nsleep 3\nexit 0\n");
    fs::permissions(updater, fs::perms::owner_all);
    buildImages();
    env.clock.real = true;
    env.echo.script = {true, true};
    dialog().show();
    options()->setCurrentIndex(2);
    // Ticks every 50 ms; over the 600 ms wait about 12 are due. At least 8 shows the event loop
    // was not blocked while the updater ran.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    boxes.answers = {true}; // the golden configuration's warnings
    dialog().askAndUpdate();
    EXPECT_TRUE(dialog().updating());
    QPushButton* stop = dialog().findChild<QPushButton*>("Btn_Stop");
    // Waits up to 10 s for Stop to become enabled before clicking it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->isEnabled(); }, 10000));
    QTest::qWait(600);
    EXPECT_GE(ticks, 8); // the event loop turned all along
    EXPECT_TRUE(dialog()
                    .findChild<QLabel*>("L_Elapsed")
                    ->text()
                    .startsWith("The updater has been running for"));
    const QString steps = dialog().steps()->toPlainText();
    EXPECT_TRUE(steps.contains("Images written") && steps.contains("The device answered") &&
                steps.contains("Updater started"))
        << steps.toStdString();
    stop->click();
    // The wait ends within 2 s although the script still sleeps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog().updating(); }, 2000));
    EXPECT_TRUE(dialog().steps()->toPlainText().contains("stopped waiting"));
    const std::vector<ArchiveEntry> entries = listArchive(state().ProjectDir);
    ASSERT_EQ(entries.size(), 1u);
    // The record has no exit code, since the updater's end was never seen.
    EXPECT_FALSE(entries[0].manifest.updaterExitCode.has_value());
    // execute was not used, so the question stays in boxes.shown.
    ASSERT_EQ(boxes.shown.size(), 1u); // the question about the warnings, and nothing after it
    EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Question);
    dialog().reject();
}

// Each update is recorded; the next showing says what would change against it.
TEST_F(UpdateDialogTest, AnUpdateIsRecordedAndTheNextOneShowsWhatChanges)
{
    const fs::path updater = appDir / "Ethernet_Update";
    writeFile(updater, "#!/bin/sh\nexit 3\n");
    fs::permissions(updater, fs::perms::owner_all);
    buildImages();
    env.clock.real = true;
    env.echo.script = {true, true};
    dialog().show();
    setAddress({"10", "0", "0", "7"});
    // Before any update to this address there is nothing to compare with.
    EXPECT_EQ(dialog().changesSummary()->text(),
              "Nothing was sent to this address from this configuration before.");
    execute();
    // A failed update is said at once, and is no baseline for the next one.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Error);
    EXPECT_TRUE(boxes.shown[0].text.ends_with("Exit code: 3")) << boxes.shown[0].text;
    // Exit code 3 counts as failed, so the summary still has no baseline.
    EXPECT_EQ(dialog().changesSummary()->text(),
              "Nothing was sent to this address from this configuration before.");
    writeFile(updater, "#!/bin/sh\nexit 0\n");
    fs::permissions(updater, fs::perms::owner_all);
    // Clears the error so the next run's single box can be checked alone.
    boxes.shown.clear();
    execute();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ShownBox::Kind::Information);

    // Entries are listed newest first: entries[1] is the failed run and entries[0] the successful
    // one.
    const std::vector<ArchiveEntry> entries = listArchive(state().ProjectDir);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].manifest.updaterExitCode, 3);
    const ArchiveEntry& entry = entries[0];
    EXPECT_EQ(entry.manifest.deviceAddress, "10.0.0.7");
    EXPECT_EQ(entry.manifest.updaterExitCode, 0);
    EXPECT_EQ(entry.manifest.checksum, 2177u);
    // The archive folder keeps copies of the images and job file that were sent.
    EXPECT_EQ(entry.manifest.bank1Sha256, sha256Hex(readFile(entry.folder / "bank1.bin")));
    EXPECT_EQ(readFile(entry.folder / "bank2.bin"), readFile(projectFile("bin") / "bank2.bin"));
    EXPECT_EQ(readFile(entry.folder / "Ethernet_Update.xml"),
              readFile(appDir / "Ethernet_Update.xml"));
    // Against the successful run, the same images change nothing.
    EXPECT_NE(dialog().changesSummary()->text().indexOf(": nothing changes"), -1);

    // Turning the first "128" into "200" in the defaults makes one change, shown as DMX channel 2:
    // 128 -> 200.
    buildImages(
        [](std::string& defaults) { defaults.replace(defaults.find("\"128\""), 5, "\"200\""); });
    // The images were rebuilt outside the dialog, so the summary is recomputed by hand.
    dialog().refreshChanges();
    EXPECT_TRUE(dialog().changesSummary()->text().endsWith(": DMX defaults changed: 1"));
    dialog().setChangesExpanded(true);
    EXPECT_EQ(dialog().changesList()->toPlainText(), "DMX channel 2: 128 -> 200");
    EXPECT_EQ(dialog().size(), QSize(449, 578)); // with the steps of the last update
    // The history lists the update; comparing it with bin names the change; its folder opens.
    HistoryDialog& history = windows->historyDialog();
    history.show();
    const HistoryModel& listed = history.model();
    const auto shown = [&](int row, int column, int role = Qt::DisplayRole) {
        return listed.data(listed.index(row, column), role);
    };
    ASSERT_EQ(listed.rowCount(), 2);
    EXPECT_EQ(shown(0, HistoryModel::Address), "10.0.0.7");
    EXPECT_EQ(shown(0, HistoryModel::Result), "updater exit code 0 (done)");
    // Successful rows have no foreground colour; failed rows are red.
    EXPECT_FALSE(shown(0, HistoryModel::Result, Qt::ForegroundRole).isValid());
    EXPECT_EQ(shown(1, HistoryModel::Result), "updater exit code 3 (failed)");
    EXPECT_EQ(shown(1, HistoryModel::Result, Qt::ForegroundRole).value<QColor>(),
              QColor(0xC0, 0x10, 0x10));
    // Row 0 is the successful update, so the comparison gives the same change as the dialog.
    history.entries()->selectRow(0);
    history.compareWithCurrent();
    EXPECT_TRUE(history.comparison()->toPlainText().endsWith(
        ": DMX defaults changed: 1\nDMX channel 2: 128 -> 200"));
    history.openFolder();
    EXPECT_EQ(urls.opened.back(), "file://" + entry.folder.string());
    // Without a file manager the folder's path is shown to copy.
    urls.canOpen = false;
    boxes.shown.clear();
    history.openFolder();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.ends_with(entry.folder.string()));
    history.reject();
    // Another address has no record yet.
    setAddress({"10", "0", "0", "8"});
    EXPECT_EQ(dialog().changesSummary()->text(),
              "Nothing was sent to this address from this configuration before.");
    dialog().setChangesExpanded(false);
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(UpdateDialogTest, AJobFileThatCannotBeSavedStopsBeforeTheUpdater)
{
    installUpdater();
    // A folder in place of the job file makes saving the job fail.
    fs::create_directory(appDir / "Ethernet_Update.xml");
    env.echo.script = {true};
    dialog().show();
    execute();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("Ethernet_Update.xml"), std::string::npos)
        << boxes.shown[0].text;
    // No updater-arguments file means the updater was never started.
    EXPECT_FALSE(fs::exists(appDir / "updater-arguments"));
    dialog().reject();
}

// "Firmware + Configuration" without the firmware in MASTER sends nothing.
TEST_F(UpdateDialogTest, AMissingFirmwareIsRefusedBeforeAnythingIsSent)
{
    installUpdater();
    buildImages();
    // Removed after buildImages, so only the firmware is missing.
    fs::remove(appDir / "MASTER" / "Vur40217.sim");
    env.echo.script = {true};
    dialog().show();
    options()->setCurrentIndex(0);
    dialog().askAndUpdate();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box ends with the full path of the missing firmware.
    EXPECT_TRUE(boxes.shown[0].text.ends_with((appDir / "MASTER" / "Vur40217.sim").string()));
    EXPECT_TRUE(env.echo.addresses.empty());
    EXPECT_FALSE(fs::exists(appDir / "Ethernet_Update.xml"));
    // Nothing is pinged, written or recorded.
    EXPECT_FALSE(fs::exists(projectFile("history")));
    dialog().reject();
}

} // namespace
} // namespace telvan

// The site window over a PROJECTS folder of three configurations, two of them with one address.
#include "site/SiteDialog.h"

#include "base/FolderLock.h"
#include "files/ParGenFile.h"

#include "GoldenProject.h"
#include "ProgramFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;

class SiteDialogTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        const fs::path golden = fs::path(TELVAN_FIXTURES) / "golden" / "project";
        for (const char* name : {"Hall", "Foyer"})
            fs::copy(golden, appDir / "PROJECTS" / name);
        // Stage at this computer's own address, so that a ping answers.
        fs::copy(golden, appDir / "PROJECTS" / "Stage");
        std::string parGen = test::readFile(appDir / "PROJECTS" / "Stage" / "ParGen.xml");
        parGen.replace(parGen.find("<Ethernet_IP1>10<"), 17, "<Ethernet_IP1>127<");
        test::writeFile(appDir / "PROJECTS" / "Stage" / "ParGen.xml", parGen);
    }
    SiteDialog& dialog() { return windows->siteDialog(); }
    // Shows the window and waits until it has read the configurations.
    void showRead()
    {
        QSignalSpy refreshed(&dialog(), &SiteDialog::refreshed);
        dialog().show();
        ASSERT_TRUE(refreshed.wait(20000));
    }
    void selectRows(std::initializer_list<int> rows)
    {
        dialog().table()->clearSelection();
        dialog().table()->setSelectionMode(QAbstractItemView::MultiSelection);
        for (const int row : rows)
            dialog().table()->selectRow(row);
        dialog().table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    void click(const char* button)
    {
        QSignalSpy done(&dialog(), &SiteDialog::actionDone);
        dialog().findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(done.wait(30000)) << button;
    }
    QString result(int row, int column) { return dialog().results()->item(row, column)->text(); }
    QString cell(int row, int column) { return dialog().table()->item(row, column)->text(); }
};

TEST_F(SiteDialogTest, EveryConfigurationItsProblemsAnExportAndAPing)
{
    showRead();
    ASSERT_EQ(dialog().table()->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), "Foyer");
    EXPECT_EQ(cell(0, 1), "10.20.30.40");
    EXPECT_EQ(cell(0, 2), "output 256");
    EXPECT_EQ(cell(0, 3), "4 / 1");
    EXPECT_EQ(cell(0, 6), "missing");
    EXPECT_EQ(cell(0, 7), "never sent");
    EXPECT_EQ(cell(2, 1), "127.20.30.40");
    EXPECT_TRUE(dialog().summary()->text().startsWith("3 configurations in "));
    EXPECT_EQ(dialog().problems()->toPlainText().toStdString(),
              "Foyer, Hall: the same device address 10.20.30.40");

    ASSERT_TRUE(dialog().exportCsv(appDir / "site.csv"));
    const std::string csv = test::readFile(appDir / "site.csv");
    EXPECT_TRUE(csv.starts_with("Configuration,Address,DMX,Rules read / write,Errors,Warnings,"
                                "Images,Since last sent,Last update,Ping\r\n"))
        << csv;
    EXPECT_NE(csv.find("Stage,127.20.30.40,output 256,4 / 1,"), std::string::npos) << csv;

    QSignalSpy pinged(&dialog(), &SiteDialog::pinged);
    dialog().findChild<QPushButton*>("Btn_Ping")->click();
    EXPECT_EQ(cell(0, 9), "pinging\u2026"); // until its answer comes
    ASSERT_TRUE(pinged.wait(20000));
    EXPECT_EQ(cell(2, 9), "answers");
    // The column fits its answers, and a refresh keeps them until the next ping.
    EXPECT_GE(dialog().table()->columnWidth(9),
              dialog().table()->fontMetrics().horizontalAdvance("no answer"));
    QSignalSpy refreshed(&dialog(), &SiteDialog::refreshed);
    dialog().refresh();
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_EQ(cell(2, 9), "answers");

    // None of them can be sent: the question is not asked, and each says its first reason.
    selectRows({0, 1, 2});
    boxes.shown.clear();
    dialog().findChild<QPushButton*>("Btn_Update")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& said = boxes.shown[0].text;
    EXPECT_TRUE(said.starts_with("None of the selected devices can be sent:")) << said;
    EXPECT_NE(said.find("\nFoyer: Foyer, Hall: the same device address 10.20.30.40"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nStage: its configuration has errors (1)"), std::string::npos) << said;
    EXPECT_EQ(dialog().results()->rowCount(), 0);
    dialog().reject();
}

// The device address is changed in place: one the device cannot take is refused and put back,
// one held by another program is left alone, and a change clears the duplicate it mends.
TEST_F(SiteDialogTest, TheAddressIsEditedInPlaceAndTheDuplicateCheckFollows)
{
    showRead();
    const fs::path foyer = appDir / "PROJECTS" / "Foyer" / "ParGen.xml";
    const std::string before = test::readFile(foyer);
    const auto type = [&](int row, const QString& text) {
        boxes.shown.clear();
        dialog().table()->item(row, 1)->setText(text);
    };
    type(0, "10.20.30.300");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(cell(0, 1), "10.20.30.40");
    EXPECT_EQ(test::readFile(foyer), before);
    {
        std::string failure;
        const std::optional<FolderLock> held =
            FolderLock::tryLock(appDir / "PROJECTS" / "Foyer", failure);
        ASSERT_TRUE(held) << failure;
        type(0, "10.20.30.41");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(test::readFile(foyer), before);
    }
    QSignalSpy refreshed(&dialog(), &SiteDialog::refreshed);
    type(0, " 10.20.30.41 ");
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(cell(0, 1), "10.20.30.41");
    EXPECT_EQ(readParGenFile(foyer).values.ip,
              (std::array<std::string, 4>{"10", "20", "30", "41"}));
    EXPECT_EQ(dialog().problems()->toPlainText(), "");
    EXPECT_FALSE(dialog().table()->item(0, 0)->flags() & Qt::ItemIsEditable);
    dialog().reject();
}

// Check and Build over the selected rows, then an update of all three in turn where the second's
// updater fails: the first and third are sent and recorded, the results say which failed.
TEST_F(SiteDialogTest, CheckBuildAndUpdateTheSelectedConfigurations)
{
    // Three addresses of this computer (Stage has 127 already); without the golden's one error
    // (a default of 300).
    int last = 1;
    for (const char* name : {"Foyer", "Hall", "Stage"}) {
        const fs::path folder = appDir / "PROJECTS" / name;
        test::placeDeviceOnThisComputer(folder, last++);
        std::string defaults = test::readFile(folder / "DMX_Default_Values.xml");
        defaults.replace(defaults.find("\"300\""), 5, "\"30\"");
        test::writeFile(folder / "DMX_Default_Values.xml", defaults);
    }
    test::writeFile(appDir / "Ethernet_Update",
                    "#!/bin/sh\ngrep -q '<IP_Address_Dev>127.0.0.2<' \"$(dirname \"$0\")/"
                    "Ethernet_Update.xml\" && echo 'TFTP: no answer from 127.0.0.2' >&2 && "
                    "exit 3\nexit 0\n");
    fs::permissions(appDir / "Ethernet_Update", fs::perms::owner_all);
    env.echo.script = {true};
    env.clock.real = true;

    showRead();
    ASSERT_EQ(dialog().table()->rowCount(), 3);
    EXPECT_FALSE(dialog().findChild<QPushButton*>("Btn_Update")->isEnabled());
    selectRows({1});
    click("Btn_Check");
    ASSERT_EQ(dialog().results()->rowCount(), 1);
    EXPECT_EQ(result(0, 0), "Hall");
    EXPECT_EQ(result(0, 1), "127.0.0.2");
    EXPECT_TRUE(result(0, 2).startsWith("errors: 0, warnings: ")) << result(0, 2).toStdString();
    EXPECT_EQ(dialog().findChild<QGroupBox*>("GB_Site_Results")->title(), "Results: Check");

    click("Btn_Build");
    EXPECT_EQ(result(0, 2), "built: 4 rules");
    QSignalSpy refreshed(&dialog(), &SiteDialog::refreshed);
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_EQ(cell(1, 6), "up to date");
    EXPECT_EQ(cell(0, 6), "missing");
    EXPECT_EQ(dialog().table()->selectionModel()->selectedRows().size(), 1);

    // One device is asked of in the singular; No sends nothing.
    boxes.answers = {false};
    dialog().updateSelected();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Send the configuration to this device?\n"))
        << boxes.shown[0].text;
    EXPECT_EQ(dialog().results()->rowCount(), 1);
    boxes.shown.clear();

    selectRows({0, 1, 2});
    boxes.answers = {true};
    click("Btn_Update");
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& question = boxes.shown[0].text;
    EXPECT_TRUE(question.starts_with("Send the configuration to these 3 devices")) << question;
    EXPECT_NE(question.find("\nFoyer (127.0.0.1): never sent to this address"), std::string::npos)
        << question;
    EXPECT_NE(question.find("\nStage (127.0.0.3): "), std::string::npos) << question;
    ASSERT_EQ(dialog().results()->rowCount(), 3);
    EXPECT_EQ(result(0, 2), "updated");
    EXPECT_EQ(result(1, 2), "not updated");
    EXPECT_TRUE(result(1, 3).endsWith("Exit code: 3")) << result(1, 3).toStdString();
    EXPECT_EQ(result(2, 2), "updated");
    EXPECT_EQ(dialog().findChild<QGroupBox*>("GB_Site_Results")->title(),
              "Results: " + dialog().findChild<QPushButton*>("Btn_Update")->text().remove("..."));
    // A double click reads the whole result, with the updater's own words.
    boxes.shown.clear();
    emit dialog().results()->cellDoubleClicked(1, 3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, test::ShownBox::Kind::Warning);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Hall (127.0.0.2): not updated\n"))
        << boxes.shown[0].text;
    EXPECT_TRUE(boxes.shown[0].text.ends_with(
        "Exit code: 3\n\nThe updater wrote:\nTFTP: no answer from 127.0.0.2\n"))
        << boxes.shown[0].text;
    for (const auto& [name, exitCode] :
         {std::pair{"Foyer", 0}, std::pair{"Hall", 3}, std::pair{"Stage", 0}}) {
        const std::vector<ArchiveEntry> entries = listArchive(appDir / "PROJECTS" / name);
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].manifest.updaterExitCode, exitCode) << name;
    }
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_EQ(cell(0, 7), "as sent");
    EXPECT_EQ(cell(1, 7), "never sent");
    dialog().reject();

    // Shown again in another language, the window no longer holds results worded in English.
    windows->mainWindow().state().settings.LanguageName = "Deutsch";
    dialog().show();
    EXPECT_EQ(dialog().results()->rowCount(), 0);
    EXPECT_FALSE(dialog().findChild<QGroupBox*>("GB_Site_Results")->isVisibleTo(&dialog()));
    ASSERT_TRUE(refreshed.wait(20000));
    dialog().reject();
}

} // namespace
} // namespace telvan

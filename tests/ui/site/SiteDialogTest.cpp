// The site window over a PROJECTS folder of three configurations, two of them with one address.
#include "site/SiteDialog.h"

#include "ProgramFixture.h"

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
    SiteDialog& dialog() { return windows->site(); }
    QString cell(int row, int column) { return dialog().table()->item(row, column)->text(); }
};

TEST_F(SiteDialogTest, EveryConfigurationItsProblemsAnExportAndAPing)
{
    dialog().show();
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
    ASSERT_TRUE(pinged.wait(20000));
    EXPECT_EQ(cell(2, 9), "answers");
    dialog().reject();
}

} // namespace
} // namespace telvan

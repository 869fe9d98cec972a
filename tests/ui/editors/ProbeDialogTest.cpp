// The probe dialog of the access editor against a real libmodbus slave over Modbus TCP.
#include "editors/ProbeDialog.h"
#include "editors/AccessAnalysisPanel.h"
#include "editors/AccessTableEditor.h"
#include "editors/DataMapView.h"
#include "editors/ProbeResultsModel.h"
#include "editors/TableGridView.h"

#include "ModbusTestSlave.h"
#include "ProgramFixture.h"
#include "RuleTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace telvan {
namespace {

using test::ModbusTestSlave;
using test::ProgramFixture;
using test::ruleXml;
using test::writeFile;

class ProbeDialogTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        // Tests below address rules to slave 1 when they expect an answer and to slave 9 when they
        // expect a time-out.
        slave = ModbusTestSlave::tcp(1);
        // Register 0 holds 0xA1B2, which the read pass shows as 41394 (-24142) and places in map
        // bytes 40 and 41.
        slave->setHoldingRegister(0, 0xA1B2);
        start();
        openProject("P");
    }
    // Writes both files the editor reads: the read and write rule sections, and ParGen.xml with
    // DMX_DMX and a 200 ms Modbus time-out. input=true writes DMX_DMX 0, the setting under which
    // the write test finds the Send writes box visible. The short time-out keeps each unanswered
    // rule near 200 ms, which the stop test depends on.
    void writeRules(const std::string& read, const std::string& write = "", bool input = false)
    {
        writeFile(projectFile("ModbusM_SetAccess.xml"),
                  "<EtherNetIP_to_Modbus><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" +
                      write + "</Modbus_Write></EtherNetIP_to_Modbus>");
        writeFile(projectFile("ParGen.xml"),
                  std::string("<Par_Gen><DMX_DMX>") + (input ? "0" : "1") +
                      "</DMX_DMX><ModbusM_TIMEOUT>200</ModbusM_TIMEOUT></Par_Gen>");
    }
    // Shows the editor before opening its probe. Then it points the dialog at the slave over TCP
    // on the loopback address, using the port the slave reports at run time.
    ProbeDialog& openProbe()
    {
        editor().show();
        ProbeDialog* probe = editor().openProbe();
        probe->tcpChoice()->setChecked(true);
        probe->tcpAddress()->setText("127.0.0.1:" + QString::number(slave->port()));
        return *probe;
    }
    // Clicks Start and waits up to 10 s for passEnded. A false result means the pass did not end
    // in time, and callers wrap it in ASSERT_TRUE so the test stops there.
    static bool runPass(ProbeDialog& probe)
    {
        QSignalSpy ended(&probe, &ProbeDialog::passEnded);
        probe.startButton()->click();
        return ended.wait(10000);
    }
    AccessTableEditor& editor() { return windows->accessTableEditor(); }
    // Reads one cell of the probe's results model in the given role. The tests read column 6 for
    // the status text and column 8 for the values.
    static QVariant cell(ProbeDialog& probe, int line, int column, int role = Qt::DisplayRole)
    {
        const ProbeResultsModel& model = probe.resultsModel();
        return model.data(model.index(line, column), role);
    }
    static QString cellText(ProbeDialog& probe, int line, int column)
    {
        return cell(probe, line, column).toString();
    }
    // Changes row 0's values the way an edit would, through setData with EditRole. The ASSERT
    // inside this void helper only returns from the helper, so the calling test goes on after a
    // failure.
    static void typeValues(ProbeDialog& probe, const QString& values)
    {
        ProbeResultsModel& model = probe.resultsModel();
        ASSERT_TRUE(model.setData(model.index(0, ProbeResultsModel::Values), values, Qt::EditRole));
    }

    std::unique_ptr<ModbusTestSlave> slave;
};

TEST_F(ProbeDialogTest, AReadPassColoursEachLineAndFillsTheEditorsMap)
{
    // Going by the bytes checked below: slave 1 reads register 0 into byte 40, slave 9 (silent)
    // maps to byte 0, and slave 1 reads register 500, which the slave refuses with exception 2.
    writeRules(ruleXml("1", "Holding Register", "0", "1", "40") +
               ruleXml("9", "Holding Register", "0", "1", "0") +
               ruleXml("1", "Holding Register", "500", "1", "2"));
    ProbeDialog& probe = openProbe();
    // With DMX_DMX 1 and only read rules, the dialog offers no option to send writes.
    EXPECT_FALSE(probe.sendWrites()->isVisible());
    ASSERT_EQ(probe.resultsModel().rowCount(), 3);
    ASSERT_TRUE(runPass(probe));

    EXPECT_EQ(cellText(probe, 0, 6), "answered");
    // 0xA1B2 reads as 41394 unsigned and as 41394 − 65536 = −24142 signed.
    EXPECT_EQ(cellText(probe, 0, 8), "41394 (-24142) 0xA1B2");
    // The whole list is in the tool tip and, for the selected rule, in the details pane.
    EXPECT_EQ(cell(probe, 0, 8, Qt::ToolTipRole), "41394 (-24142) 0xA1B2");
    // Selecting the answered line fills the details pane. In the BA reading the bytes swap to
    // 0xB2A1, which is 45729 unsigned and 45729 − 65536 = −19807 signed.
    probe.results()->setCurrentIndex(probe.resultsModel().index(0, 0));
    // ... followed by the reading's interpretations (one register: its two 16-bit readings).
    EXPECT_TRUE(probe.details()->toPlainText().startsWith(
        "41394 (-24142) 0xA1B2\nregisters: 0xA1B2\n[0] AB u16 41394 s16 -24142 | BA u16 45729 "
        "s16 -19807\n"))
        << probe.details()->toPlainText().toStdString();
    EXPECT_EQ(cellText(probe, 1, 6), "time-out");
    EXPECT_EQ(cellText(probe, 2, 6), "exception 2: Illegal data address");
    // An answered line and a timed-out line get different background colours.
    EXPECT_NE(cell(probe, 0, 0, Qt::BackgroundRole), cell(probe, 1, 0, Qt::BackgroundRole));
    EXPECT_TRUE(probe.summary()->text().startsWith("Answered: 1, timed out: 1, failed: 1"));
    // Over TCP the estimate says what it models.
    EXPECT_NE(probe.summary()->text().indexOf("without the cyclic delay"), -1);
    // The progress bar counts all three rules as sent, and Start is enabled again once the pass
    // ends.
    EXPECT_EQ(probe.progress()->value(), 3);
    EXPECT_TRUE(probe.startButton()->isEnabled());

    const DataMapView& map = *editor().analysis().map();
    ASSERT_TRUE(map.values());
    // The register's high byte 0xA1 lands at byte 40 and its low byte 0xB2 at byte 41.
    EXPECT_EQ(map.values()->values[40], 0xA1);
    EXPECT_EQ(map.values()->values[41], 0xB2);
    EXPECT_TRUE(map.toolTipFor(40).startsWith("Byte 40 = 0xA1 (161)"));
    // Bytes of rules that did not answer show no value.
    EXPECT_FALSE(map.values()->filled.test(0));
    EXPECT_EQ(map.toolTipFor(0).indexOf("="), -1);

    // A double click on a line picks the rule's row in the editor.
    emit probe.results()->doubleClicked(probe.resultsModel().index(2, 0));
    EXPECT_EQ(editor().readGrid().currentRow(), 3);
}

// Every column shows its rules' texts whole, in the longest of the shipped languages too.
TEST_F(ProbeDialogTest, TheColumnsFitTheirTextsInGerman)
{
    std::string language = "Deutsch";
    // language is passed by reference, so the next line checks that it still names the German
    // texts after loading.
    LoadLanguage(windows->mainWindow().strings(),
                 std::filesystem::path(TELVAN_FIXTURES) / ".." / ".." / "data" / "LANGUAGE",
                 language, windows->mainWindow().state().LanguageVersion);
    ASSERT_EQ(language, "Deutsch");
    writeRules("", ruleXml("1", "Holding Register", "60", "2", "0", true), true);
    ProbeDialog& probe = openProbe();
    const QFontMetrics metrics(probe.results()->font());
    // Every column before Values must be at least as wide as the pixel advance of its row-0 text
    // in the view's font.
    for (int column = 0; column < ProbeResultsModel::Values; ++column) {
        const QString text = cellText(probe, 0, column);
        EXPECT_GE(probe.results()->columnWidth(column), metrics.horizontalAdvance(text))
            << column << " " << text.toStdString();
    }
    // Column 3 begins with the function code, here 16, which is the Modbus code for writing
    // multiple holding registers.
    EXPECT_TRUE(cellText(probe, 0, 3).startsWith("16 (")) << cellText(probe, 0, 3).toStdString();
}

TEST_F(ProbeDialogTest, WritesGoOutOnlyAfterTheQuestionWithTheEditedValues)
{
    writeRules("", ruleXml("1", "Holding Register", "60", "2", "0", true), true);
    ProbeDialog& probe = openProbe();
    ASSERT_TRUE(probe.sendWrites()->isVisible());
    // The write rule has two points, so the values start as one zero per point.
    EXPECT_EQ(cellText(probe, 0, 8), "0 0");

    // The first pass runs with Send writes unchecked, so the write line reads "not sent" and the
    // slave sees no request.
    ASSERT_TRUE(runPass(probe));
    EXPECT_EQ(cellText(probe, 0, 6), "not sent");
    EXPECT_EQ(slave->answered(), 0);

    // -2 goes out as the 16-bit two's complement 65536 − 2 = 0xFFFE, as the check on register 61
    // confirms.
    typeValues(probe, "0x1234 -2");
    probe.sendWrites()->setChecked(true);
    // The confirmation is declined, so the click returns without starting a pass and nothing
    // reaches the slave.
    boxes.answers = {false};
    probe.startButton()->click();
    EXPECT_FALSE(probe.running());
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text,
              "Write requests to send: 1, to slaves 1. The values held by these slaves will "
              "change. Send them?");
    EXPECT_EQ(slave->answered(), 0);

    boxes.answers = {true};
    ASSERT_TRUE(runPass(probe));
    EXPECT_EQ(cellText(probe, 0, 6), "answered");
    EXPECT_EQ(slave->holdingRegister(60), 0x1234);
    EXPECT_EQ(slave->holdingRegister(61), 0xFFFE);

    // Three values for a two-register rule cannot be sent: the cell is marked red, no pass starts,
    // and the summary shows the write-values note.
    typeValues(probe, "1 2 3");
    probe.startButton()->click();
    EXPECT_FALSE(probe.running());
    // The values that cannot be read are marked.
    EXPECT_EQ(cell(probe, 0, 8, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xCC, 0xCC));
    EXPECT_EQ(probe.summary()->text().toStdString(), builtInTexts()[Msg::ProbeWriteValuesNote]);
}

TEST_F(ProbeDialogTest, StopAndCloseEndThePassBeforeTheNextRule)
{
    // Six rules to a silent slave take about 6 × 200 ms, which leaves time to press Stop after the
    // first one.
    std::string rules;
    for (int i = 0; i < 6; ++i)
        rules += ruleXml("9", "Holding Register", "0", "1", "0"); // nobody answers: 200 ms each
    writeRules(rules);
    ProbeDialog& probe = openProbe();
    QSignalSpy ended(&probe, &ProbeDialog::passEnded);
    probe.startButton()->click();
    // Waits until at least one rule has gone out before stopping, so the pass is stopped mid-way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.progress()->value() >= 1; }, 5000));
    probe.stopButton()->click();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(cellText(probe, 5, 6), "not run");
    EXPECT_NE(probe.summary()->text().indexOf("Stopped before the last rule."), -1);
    // The figures agree: the progress and the last row sent are what went on the line, and
    // "not sent" counts every row that did not.
    const int sent = probe.progress()->value();
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, 6);
    EXPECT_NE(probe.summary()->text().indexOf("The last rule sent was row " +
                                              QString::number(sent) + "."),
              -1)
        << probe.summary()->text().toStdString();
    EXPECT_NE(probe.summary()->text().indexOf(", not sent: " + QString::number(6 - sent)), -1)
        << probe.summary()->text().toStdString();
    EXPECT_EQ(cellText(probe, 0, 3), "3 (read holding registers)");

    // The QPointer goes null once the dialog is deleted. Closing during a pass keeps the dialog
    // alive until the rule on the line finishes, and only then is it deleted.
    QPointer<ProbeDialog> closing = &probe;
    probe.startButton()->click();
    probe.close();
    EXPECT_TRUE(closing); // it waits for the rule on the line
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 5000));
}

TEST_F(ProbeDialogTest, APortThatCannotBeOpenedIsSaidInTheDialog)
{
    writeRules(ruleXml("1", "Holding Register", "0", "1", "0"));
    ProbeDialog& probe = openProbe();
    // A serial device that does not exist ends the pass without sending anything. The summary
    // names the port, and Start is enabled again.
    probe.serialChoice()->setChecked(true);
    probe.portBox()->setCurrentText("/dev/ttyUSB-none-such");
    probe.startButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probe.running(); }, 5000));
    EXPECT_EQ(probe.summary()->text(), "The port does not exist: /dev/ttyUSB-none-such");
    EXPECT_TRUE(probe.startButton()->isEnabled());
}

} // namespace
} // namespace telvan

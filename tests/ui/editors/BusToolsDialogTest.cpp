// The access editor's bus tools with no plant on the desk: the simulated slaves served from the
// editor's rules and probed through the probe dialog, and the bus scan, all over Modbus TCP on
// 127.0.0.1 with the event loop turning.
#include "editors/AccessAnalysisPanel.h"
#include "editors/AccessTableEditor.h"
#include "editors/ProbeDialog.h"
#include "editors/ProbeResultsModel.h"
#include "editors/ScanDialog.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "image/DeviceImages.h"
#include "update/Evidence.h"
#include "update/UpdateArchive.h"

#include "ProgramFixture.h"
#include "RuleTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

#include <modbus.h>

namespace telvan {
namespace {

using test::ProgramFixture;
using test::ruleXml;
using test::writeFile;

class BusToolsDialogTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        start();
        openProject("P");
        writeFile(projectFile("ModbusM_SetAccess.xml"),
                  "<EtherNetIP_to_Modbus><Modbus_Read>" +
                      ruleXml("4", "Holding Register", "10", "3", "0") +
                      ruleXml("9", "Coil Status", "0", "8", "10") + "</Modbus_Read><Modbus_Write>" +
                      ruleXml("4", "Holding Register", "20", "1", "0", true) +
                      "</Modbus_Write></EtherNetIP_to_Modbus>");
        writeFile(projectFile("ParGen.xml"),
                  "<Par_Gen><DMX_DMX>1</DMX_DMX><ModbusM_TIMEOUT>200</ModbusM_TIMEOUT></Par_Gen>");
        editor().show();
    }
    AccessTableEditor& editor() { return windows->accessTableEditor(); }
    SimulatorDialog& serve(int fixed)
    {
        SimulatorDialog& simulator = *editor().openSimulator();
        simulator.tcpChoice()->setChecked(true);
        simulator.tcpPort()->setValue(0);
        simulator.values()->setCurrentIndex(3);
        simulator.fixedValue()->setValue(fixed);
        simulator.startButton()->click();
        return simulator;
    }
};

TEST_F(BusToolsDialogTest, TheProbeRunsAgainstTheSimulatedSlavesOfTheEditorsRules)
{
    SimulatorDialog& simulator = serve(5);
    ASSERT_TRUE(simulator.serving()) << simulator.status()->text().toStdString();
    EXPECT_TRUE(simulator.status()->text().startsWith("Serving slaves 4, 9 on 127.0.0.1:"))
        << simulator.status()->text().toStdString();
    EXPECT_FALSE(simulator.startButton()->isEnabled());

    ProbeDialog& probe = *editor().openProbe();
    EXPECT_TRUE(probe.simulatedChoice()->isEnabled());
    EXPECT_TRUE(probe.simulatedChoice()->isChecked());
    QSignalSpy ended(&probe, &ProbeDialog::passEnded);
    probe.keepEvidence()->setChecked(true);
    probe.startButton()->click();
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_TRUE(probe.lastPass());
    EXPECT_EQ(probe.lastPass()->answered, 2);
    // Kept as evidence in the configuration's folder, with the images the editor's tables give.
    EXPECT_TRUE(probe.summary()->text().contains("Kept as evidence: "))
        << probe.summary()->text().toStdString();
    const std::vector<EvidenceEntry> kept = listEvidence(state().ProjectDir);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(kept[0].evidence) << kept[0].damaged;
    EXPECT_EQ(kept[0].evidence->rules.size(), 2u);
    EXPECT_NE(kept[0].evidence->line.find("simulated"), std::string::npos)
        << kept[0].evidence->line;
    // The images it names are those of the saved configuration: the report finds them its own.
    const DeviceImages saved = buildImages(state().ProjectDir).images;
    EXPECT_EQ(kept[0].evidence->bank1Sha256, sha256Hex(std::span<const std::uint8_t>(saved.bank1)));
    EXPECT_EQ(kept[0].evidence->bank2Sha256, sha256Hex(std::span<const std::uint8_t>(saved.bank2)));
    EXPECT_EQ(probe.lastPass()->outcomes[0].values, (std::vector<std::uint16_t>{5, 5, 5}));
    EXPECT_EQ(probe.lastPass()->outcomes[1].values, std::vector<std::uint16_t>(8, 1));

    // The first rule's reading in every order; "Use this order" sets its Swap and SwapWord as one
    // edit of the table, which an undo takes back.
    probe.results()->setCurrentIndex(probe.resultsModel().index(0, 0));
    const QString details = probe.details()->toPlainText();
    EXPECT_TRUE(details.contains("registers: 0x0005 0x0005 0x0005")) << details.toStdString();
    EXPECT_TRUE(details.contains("[0-1] ABCD 0x00050005 u32 327685 s32 327685 f32 "
                                 "4.59184487e-40  <- Swap/SwapWord"))
        << details.toStdString();
    EXPECT_TRUE(details.contains("not modelled"));
    ASSERT_TRUE(probe.useOrderButton()->isEnabled());
    probe.order()->setCurrentIndex(static_cast<int>(ByteOrder::DCBA));
    probe.useOrderButton()->click();
    const auto cell = [&](const char* attribute) {
        return editor().tables().read.at(accessColumnOf(AccessTableKind::Read, attribute), 1);
    };
    EXPECT_EQ(cell(access::kSwap), "Y");
    EXPECT_EQ(cell(access::kSwapWord), "Y");
    editor().undoStack().undo();
    EXPECT_EQ(cell(access::kSwap), "N");
    EXPECT_EQ(cell(access::kSwapWord), "N");
    // A coil rule has no orders.
    probe.results()->setCurrentIndex(probe.resultsModel().index(1, 0));
    EXPECT_FALSE(probe.useOrderButton()->isEnabled());

    // The requests show in the simulator's list as they are served.
    QTRY_VERIFY_WITH_TIMEOUT(simulator.log()->toPlainText().contains("Slave 9"), 3000);
    simulator.stopButton()->click();
    EXPECT_FALSE(simulator.serving());
    EXPECT_TRUE(simulator.startButton()->isEnabled());
    probe.close();
    EXPECT_FALSE(editor().openProbe()->simulatedChoice()->isEnabled());
}

// What an outside master is told without an answer is listed too, and closing the editor leaves
// the slaves serving, as the window says.
TEST_F(BusToolsDialogTest, TheSimulatorListsUnansweredRequestsAndOutlivesTheEditor)
{
    SimulatorDialog& simulator = serve(5);
    ASSERT_TRUE(simulator.serving());
    const ProbeEndpoint where = *simulator.endpoint();
    modbus_t* master = modbus_new_tcp("127.0.0.1", where.tcpPort);
    modbus_set_response_timeout(master, 0, 200000);
    ASSERT_EQ(modbus_connect(master), 0);
    modbus_set_slave(master, 7);
    std::uint16_t value = 0;
    EXPECT_EQ(modbus_read_registers(master, 3, 1, &value), -1);
    QTRY_VERIFY_WITH_TIMEOUT(simulator.log()->toPlainText().contains(
                                 QRegularExpression("No answer to function .* at address 3: no "
                                                    "rule names slave 7")),
                             3000);

    editor().hide();
    EXPECT_TRUE(simulator.serving());
    EXPECT_TRUE(simulator.isVisible());
    EXPECT_NE(simulator.status()->text().indexOf("The editor was closed"), -1)
        << simulator.status()->text().toStdString();
    modbus_set_slave(master, 4);
    EXPECT_EQ(modbus_read_registers(master, 10, 1, &value), 1);
    EXPECT_EQ(value, 5);
    modbus_close(master);
    modbus_free(master);
    simulator.stopButton()->click();
}

TEST_F(BusToolsDialogTest, NothingToServeAndAMissingPortAreSaid)
{
    writeFile(projectFile("ModbusM_SetAccess.xml"),
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></EtherNetIP_to_Modbus>");
    editor().hide();
    editor().show();
    SimulatorDialog& simulator = serve(0);
    EXPECT_FALSE(simulator.serving());
    EXPECT_EQ(simulator.status()->text().toStdString(),
              "No enabled rule names a slave: there is nothing to serve.");

    writeFile(projectFile("ModbusM_SetAccess.xml"),
              "<EtherNetIP_to_Modbus><Modbus_Read>" +
                  ruleXml("4", "Holding Register", "10", "3", "0") +
                  "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>");
    editor().hide();
    editor().show();
    SimulatorDialog& again = *editor().openSimulator(); // the same window, the editor's new rules
    again.serialChoice()->setChecked(true);
    again.portBox()->setCurrentText("/dev/ttyDOESNOTEXIST");
    again.startButton()->click();
    EXPECT_FALSE(again.serving());
    EXPECT_NE(again.status()->text().indexOf("/dev/ttyDOESNOTEXIST"), -1)
        << again.status()->text().toStdString();
}

TEST_F(BusToolsDialogTest, TheScanListsTheSlavesThatAnswerAndStaysResponsive)
{
    SimulatorDialog& simulator = serve(0);
    ASSERT_TRUE(simulator.serving());
    // Served: slaves 4 and 9. The table now names slave 11 in place of 9: the scan is read
    // against the table as the editor holds it when it starts.
    TableGridModel& rules = editor().readGrid().gridModel();
    ASSERT_TRUE(
        rules.setData(rules.index(1, accessColumnOf(AccessTableKind::Read, access::kSlaveId)),
                      QString("11"), Qt::EditRole));
    ScanDialog& scan = *editor().openScan();
    scan.tcpChoice()->setChecked(true);
    scan.tcpAddress()->setText(QString::fromStdString(simulator.endpoint()->text()));
    scan.ids()->setText("1-12");
    scan.timeout()->setValue(40);
    QSignalSpy ended(&scan, &ScanDialog::scanEnded);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    scan.startButton()->click();
    EXPECT_TRUE(scan.running());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_GT(ticks, 5); // the window kept turning while the scan waited on the line
    ASSERT_EQ(scan.results()->rowCount(), 2);
    EXPECT_EQ(scan.results()->item(0, 0)->text(), "4");
    EXPECT_EQ(scan.results()->item(1, 0)->text(), "9");
    EXPECT_EQ(scan.results()->item(0, 2)->text(), "server ID: Telvan simulated slave 4");
    EXPECT_EQ(scan.results()->item(0, 4)->text(), "Read row 1");
    EXPECT_EQ(scan.results()->item(1, 4)->text(), "named by no rule");
    EXPECT_EQ(scan.summary()->text(), "2 found. Nothing was written.\n"
                                      "Named by the rules and answered: 4\n"
                                      "Named by the rules, did not answer: 11 (Read row 2)\n"
                                      "Answered, named by no rule: 9");

    // A double click on a slave opens the test on the bus with that slave's rules selected.
    emit scan.results()->cellDoubleClicked(0, 0);
    ProbeDialog* probe = editor().findChild<ProbeDialog*>();
    ASSERT_NE(probe, nullptr);
    const QModelIndexList selected = probe->results()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 0);
    probe->close();

    scan.ids()->setText("0-300");
    scan.startButton()->click();
    EXPECT_FALSE(scan.running());
}

} // namespace
} // namespace telvan

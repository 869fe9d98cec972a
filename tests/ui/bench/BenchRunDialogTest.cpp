// The bench run window against simulated slaves served over Modbus TCP on 127.0.0.1: DMX output
// from their registers in the level bars and the data map, DMX input from the faders reaching a
// slave, Max Error and Unblock, the frame log saved as text and as a capture tcpdump reads.
#include "bench/BenchRunDialog.h"
#include "app/UiText.h"
#include "bench/DmxStrip.h"
#include "bus/SlaveServer.h"
#include "editors/DataMapView.h"
#include "update/Evidence.h"

#include "RuleTables.h"
#include "ScriptedMessageBoxes.h"
#include "TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace telvan {
namespace {

// A bench run in the window runs on the system's clock, as the program's does.
SystemClock realClock;

// The slaves of `configuration`, served as the simulator window serves them.
struct Served
{
    explicit Served(const Configuration& configuration, SlaveFaults faults = {})
    {
        SimulatedSlaves slaves =
            SimulatedSlaves::fromConfiguration(configuration, *valueSourceOf("fixed:4660"));
        slaves.setFaults(std::move(faults));
        PortOpenFailure failure;
        server = SlaveServer::start(std::move(slaves), {.tcpHost = "127.0.0.1", .tcpPort = 0}, {},
                                    failure);
        EXPECT_TRUE(server) << failure.detail;
    }
    ProbeEndpoint endpoint() const { return {.host = "127.0.0.1", .tcpPort = server->tcpPort()}; }
    std::unique_ptr<SlaveServer> server;
};

std::string shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(BenchRunDialogTest, OutputFromTheSlavesInTheBarsTheMapAndTheFrames)
{
    AccessTables tables = blankAccessTables();
    tables.read =
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "2", "4"},
                                                {"2", "Holding Register", "0", "1", "8"}});
    test::setRuleCell(tables.read, AccessTableKind::Read, 1, access::kPollTime, "50");
    test::setRuleCell(tables.read, AccessTableKind::Read, 2, access::kPollTime, "20");
    test::setRuleCell(tables.read, AccessTableKind::Read, 2, access::kMaxError, "3");
    std::vector<DmxChannelRow> dmx(512, {"7", ""});
    dmx[4].mnemonic = "Spot left";
    const Configuration configuration = configurationOf(test::fastTestLine(1), tables, dmx);
    Served served(configuration, {.silent = {2}, .exceptions = {}});
    test::ScriptedMessageBoxes boxes;
    test::TempDir folder;
    BenchRunDialog dialog(builtInTexts(), boxes, realClock,
                          {.configuration = [&] { return configuration; },
                           .servedSlaves = [&] { return std::optional(served.endpoint()); },
                           .lastEndpoint = {},
                           .folder = folder.path()},
                          nullptr);
    dialog.show();
    dialog.keepEvidence()->setChecked(true);
    ASSERT_TRUE(dialog.simulatedChoice()->isChecked());
    EXPECT_FALSE(dialog.sendWrites()->isVisible()); // DMX output: the Read table runs
    EXPECT_FALSE(dialog.strip()->faders());
    EXPECT_EQ(dialog.strip()->toolTipFor(5), "5: Spot left = 7");

    dialog.start();
    ASSERT_TRUE(dialog.running());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return dialog.lastSnapshot() && dialog.lastSnapshot()->stats.size() == 2 &&
                   dialog.lastSnapshot()->stats[1].blocked &&
                   dialog.lastSnapshot()->stats[0].answers >= 3;
        },
        10000));
    const auto& levels = dialog.strip()->levels();
    EXPECT_EQ(levels[4], 0x12); // channel 5: the register's high byte first
    EXPECT_EQ(levels[5], 0x34);
    EXPECT_EQ(levels[0], 7); // no rule fills byte 0: the channel's default
    EXPECT_EQ(levels[8], 7); // slave 2 never answers
    ASSERT_TRUE(dialog.map()->values());
    EXPECT_TRUE(dialog.map()->values()->filled.test(4));
    EXPECT_FALSE(dialog.map()->values()->filled.test(8));
    QTableWidget* rules = dialog.rulesTable();
    EXPECT_EQ(rules->item(1, 5)->text(), "3"); // three time-outs, then blocked
    EXPECT_EQ(rules->item(1, 12)->text(), "blocked after Max Error");
    EXPECT_TRUE(dialog.status()->text().contains("blocked rules 1"))
        << dialog.status()->text().toStdString();

    // Unblocked, the silent slave is asked three more times before it is blocked again.
    rules->selectRow(1);
    dialog.unblockSelected();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const RunRuleStats& silent = dialog.lastSnapshot()->stats[1];
            return silent.requests == 6 && silent.blocked;
        },
        10000));

    QSignalSpy ended(&dialog, &BenchRunDialog::runEnded);
    dialog.stop();
    ASSERT_TRUE(ended.wait(5000));
    // The run kept as evidence: the silent slave's rule failed, the other answered.
    EXPECT_TRUE(dialog.status()->text().contains("Kept as evidence: "))
        << dialog.status()->text().toStdString();
    const std::vector<EvidenceEntry> kept = listEvidence(folder.path());
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(kept[0].evidence) << kept[0].damaged;
    EXPECT_EQ(kept[0].evidence->kind, EvidenceKind::Run);
    ASSERT_EQ(kept[0].evidence->rules.size(), 2u);
    EXPECT_FALSE(kept[0].evidence->rules[0].failed);
    EXPECT_TRUE(kept[0].evidence->rules[1].failed);
    EXPECT_EQ(kept[0].evidence->rules[1].counts->answers, 0);
    test::TempDir dir;
    ASSERT_TRUE(dialog.saveFramesText(dir / "frames.txt"));
    const std::string text = test::readFile(dir / "frames.txt");
    EXPECT_NE(text.find("  ->  "), std::string::npos);
    EXPECT_NE(
        text.find("  ->  00 01 00 00 00 06 01 03 00 00 00 02  slave 1: 3 (read holding registers), "
                  "address 0, count 2\n"),
        std::string::npos)
        << text.substr(0, 400);
    EXPECT_NE(text.find("time-out"), std::string::npos);
    ASSERT_TRUE(dialog.saveFramesPcap(dir / "frames.pcap"));
    // tcpdump reads the capture back, with both checksums right.
    const std::string read =
        shell("tcpdump -r '" + (dir / "frames.pcap").string() + "' -nn -vv 2>&1 | head -4");
    EXPECT_NE(read.find("127.0.0.1.50000 > 127.0.0.1." + std::to_string(served.server->tcpPort())),
              std::string::npos)
        << read;
    EXPECT_EQ(read.find("incorrect"), std::string::npos) << read;
    EXPECT_NE(read.find("cksum"), std::string::npos) << read;
}

TEST(BenchRunDialogTest, FadersReachTheSlaveOnChangeOnlyWhenWritesAreConfirmed)
{
    AccessTables tables = blankAccessTables();
    tables.write =
        test::ruleTable(AccessTableKind::Write, {{"3", "Holding Register", "5", "1", "0"}});
    test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kPollTime, "0");
    test::setRuleCell(tables.write, AccessTableKind::Write, 1, access::kOnChange, "Y");
    const Configuration configuration =
        configurationOf(test::fastTestLine(0), tables, std::vector<DmxChannelRow>(512, {"9", ""}));
    Served served(configuration);
    test::ScriptedMessageBoxes boxes;
    BenchRunDialog dialog(builtInTexts(), boxes, realClock,
                          {.configuration = [&] { return configuration; },
                           .servedSlaves = [&] { return std::optional(served.endpoint()); },
                           .lastEndpoint = {}},
                          nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.strip()->faders());
    ASSERT_TRUE(dialog.sendWrites()->isVisible());
    dialog.sendWrites()->setChecked(true);

    // Refused at the question: nothing runs.
    boxes.answers = {false};
    dialog.start();
    EXPECT_FALSE(dialog.running());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("3"), std::string::npos) << boxes.shown[0].text;

    boxes.answers = {true};
    dialog.start();
    ASSERT_TRUE(dialog.running());
    // Once at the start, with the defaults 9, 9.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return served.server->value(3, PointTable::HoldingRegisters, 5) == 0x0909; }, 5000));
    dialog.strip()->setLevel(1, 0x12);
    dialog.strip()->setLevel(2, 0x34);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return served.server->value(3, PointTable::HoldingRegisters, 5) == 0x1234; }, 5000));
    // The slave holds the value before its answer is back: a stop now would cut the write short.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog.lastSnapshot() && dialog.lastSnapshot()->stats[0].requests >= 2; },
        5000));
    QSignalSpy ended(&dialog, &BenchRunDialog::runEnded);
    dialog.stop();
    ASSERT_TRUE(ended.wait(5000));
    // The first change and the two fader moves: at most three writes, each a change.
    EXPECT_GE(dialog.lastSnapshot()->stats[0].requests, 2);
    EXPECT_LE(dialog.lastSnapshot()->stats[0].requests, 3);
}

// A line that cannot be opened or read is said where the figures go, and nothing runs.
TEST(BenchRunDialogTest, ALineThatCannotBeOpenedIsSaid)
{
    AccessTables tables = blankAccessTables();
    tables.read =
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "1", "0"}});
    const Configuration configuration =
        configurationOf(test::fastTestLine(1), tables, std::vector<DmxChannelRow>(512));
    test::ScriptedMessageBoxes boxes;
    BenchRunDialog dialog(builtInTexts(), boxes, realClock,
                          {.configuration = [&] { return configuration; },
                           .servedSlaves = [] { return std::optional<ProbeEndpoint>(); },
                           .lastEndpoint = {}},
                          nullptr);
    struct Case
    {
        bool tcp;
        QString where;
        QString said;
    };
    for (const Case& line : {Case{false, "/dev/ttyNOPE", "The port does not exist: /dev/ttyNOPE"},
                             Case{true, "controller:99999", "The host was not found: "}}) {
        (line.tcp ? dialog.tcpChoice() : dialog.serialChoice())->setChecked(true);
        (line.tcp ? static_cast<void>(dialog.tcpAddress()->setText(line.where))
                  : dialog.portBox()->setCurrentText(line.where));
        QSignalSpy ended(&dialog, &BenchRunDialog::runEnded);
        dialog.start();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000)) << line.where.toStdString();
        EXPECT_FALSE(dialog.running());
        EXPECT_TRUE(dialog.status()->text().startsWith(line.said))
            << dialog.status()->text().toStdString();
    }
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Escape does not throw a run away: it asks, Keep running keeps it, Stop and close stops and
// closes; the figures of a finished run are saved as CSV where the configuration lives, and a
// DMX input run that sends no writes says why.
TEST(BenchRunDialogTest, ClosingARunAsksAndItsFiguresCanBeSaved)
{
    AccessTables tables = blankAccessTables();
    tables.write =
        test::ruleTable(AccessTableKind::Write, {{"3", "Holding Register", "5", "1", "0"}});
    const Configuration configuration =
        configurationOf(test::fastTestLine(0), tables, std::vector<DmxChannelRow>(512));
    Served served(configuration);
    test::TempDir folder;
    test::ScriptedMessageBoxes boxes;
    BenchRunDialog dialog(builtInTexts(), boxes, realClock,
                          {.configuration = [&] { return configuration; },
                           .servedSlaves = [&] { return std::optional(served.endpoint()); },
                           .lastEndpoint = {},
                           .folder = folder.path(),
                           .name = "Hall"},
                          nullptr);
    dialog.show();
    dialog.start();
    ASSERT_TRUE(dialog.running());
    QSignalSpy shown(&dialog, &BenchRunDialog::snapshotShown);
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_NE(dialog.status()->text().indexOf("shown, not sent: tick"), -1)
        << dialog.status()->text().toStdString();

    boxes.unsavedAnswers = {UnsavedChoice::KeepEditing};
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, test::ShownBox::Kind::Unsaved);
    EXPECT_NE(boxes.shown[0].text.find("A run is going on"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.running());

    QSignalSpy ended(&dialog, &BenchRunDialog::runEnded);
    dialog.stop();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_NE(dialog.proposedFile("Rules", ".csv").indexOf(qpath(folder.path() / "Hall Rules ")),
              -1);
    const std::filesystem::path figures = folder / "figures.csv";
    ASSERT_TRUE(dialog.saveFigures(figures));
    const std::string csv = test::readFile(figures);
    EXPECT_EQ(csv.rfind("\"Row\",\"Mnemonic\",\"Slave\",\"Requests\"", 0), 0u) << csv;
    EXPECT_NE(csv.find("\"No connection\""), std::string::npos);
    // Saved: nothing to ask.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace telvan

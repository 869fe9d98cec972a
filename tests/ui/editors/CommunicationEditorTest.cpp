/*
 * Drives the communication editor through the program fixture with project "P" open, reaching its
 * widgets by object name and judging each action by what lands in ParGen.xml and in the message
 * boxes the fixture records in `boxes`. The dialog comes from `windows` and is the same window on
 * every call, so it can be shown again after OK or Cancel and reread the file. The tests cover the
 * defaults, the full stop moving along the address fields, the OK checks and the marks made while
 * typing, reading a broken file, folding panels, wheel scrolling and the question asked on closing
 * with changes.
 */
#include "editors/CommunicationEditor.h"

#include "ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::readFile;
using test::writeFile;

class CommunicationEditorTest : public ProgramFixture
{
protected:
    // `start` must come before `openProject`. No test writes ParGen.xml here, so a new
    // configuration shows the defaults.
    void SetUp() override
    {
        start();
        openProject("P");
    }
    CommunicationEditor& dialog() { return windows->communicationEditor(); }
    // Each lookup returns null for a wrong object name, and the tests dereference the result
    // without checking it.
    QLineEdit* edit(const char* name) { return dialog().findChild<QLineEdit*>(name); }
    QComboBox* list(const char* name) { return dialog().findChild<QComboBox*>(name); }
    QCheckBox* box(const char* name) { return dialog().findChild<QCheckBox*>(name); }
};

TEST_F(CommunicationEditorTest, NewConfigurationShowsTheDefaultsAndOkWritesThem)
{
    dialog().show();
    EXPECT_EQ(list("CB_DMX_DMX")->currentText(), "OUT");
    EXPECT_EQ(edit("E_DMX_ChannelNum")->text(), "512");
    EXPECT_FALSE(box("CB_DMX_EndLineRes")->isChecked());
    EXPECT_EQ(edit("E_Ethernet_IP4")->text(), "5");
    EXPECT_EQ(edit("E_Ethernet_SM4")->text(), "0");
    EXPECT_EQ(edit("E_Ethernet_GAT4")->text(), "1");
    EXPECT_FALSE(box("CB_Ethernet_En_GAT")->isChecked());
    EXPECT_EQ(list("CB_ModbusMaster_Serial")->currentText(), "RS232");
    EXPECT_EQ(list("CB_ModbusMaster_Baudrate")->currentText(), "115200");
    EXPECT_EQ(list("CB_ModbusMaster_Parity")->currentText(), "NONE");
    EXPECT_EQ(list("CB_ModbusMaster_StopBits")->currentText(), "1 Stop Bits");
    EXPECT_EQ(edit("E_ModbusMaster_TimeOut")->text(), "1000");
    EXPECT_EQ(edit("E_ModbusMaster_CyclicDelay")->text(), "100");
    // OK on untouched fields must still write the file, and the values read back must equal a
    // default-constructed CommParameters.
    dialog().findChild<QPushButton*>("Btn_OK")->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    EXPECT_EQ(readParGenFile(projectFile("ParGen.xml")).values, CommParameters{});
    // "<Par_Gen>" is nine characters, so this checks that the file opens with the root element and
    // nothing before it.
    EXPECT_EQ(readFile(projectFile("ParGen.xml")).substr(0, 9), "<Par_Gen>");
}

TEST_F(CommunicationEditorTest, FullStopMovesAlongTheAddressChainAndIsNeverInserted)
{
    dialog().show();
    for (const char* name :
         {"E_Ethernet_IP1", "E_Ethernet_IP2", "E_Ethernet_IP3", "E_Ethernet_IP4"})
        edit(name)->clear();
    edit("E_Ethernet_IP1")->setFocus();
    QTest::keyClicks(dialog().focusWidget(), "192");
    // `part + 1` skips the leading dot of each string, so the dot goes in as a single key press
    // and only the digits are typed. ".168" gives '.' then "168" in the next field.
    for (const char* part : {".168", ".0", ".5"}) {
        QTest::keyClick(dialog().focusWidget(), '.');
        QTest::keyClicks(dialog().focusWidget(), part + 1);
    }
    EXPECT_EQ(edit("E_Ethernet_IP1")->text(), "192");
    EXPECT_EQ(edit("E_Ethernet_IP2")->text(), "168");
    EXPECT_EQ(edit("E_Ethernet_IP3")->text(), "0");
    EXPECT_EQ(edit("E_Ethernet_IP4")->text(), "5");
    // A full stop in the last device-address field moves focus on to the first subnet-mask field.
    QTest::keyClick(dialog().focusWidget(), '.');
    EXPECT_EQ(dialog().focusWidget(), edit("E_Ethernet_SM1"));
    edit("E_Ethernet_GAT4")->setFocus();
    // GAT4 ends the chain and keeps its default "1", so typing ".7." adds only the 7, giving "17",
    // and focus stays put.
    QTest::keyClicks(edit("E_Ethernet_GAT4"), ".7.");
    EXPECT_EQ(edit("E_Ethernet_GAT4")->text(), "17");
    EXPECT_EQ(dialog().focusWidget(), edit("E_Ethernet_GAT4"));
    // Elsewhere a full stop is an ordinary character.
    edit("E_ModbusMaster_TimeOut")->clear();
    QTest::keyClicks(edit("E_ModbusMaster_TimeOut"), "1.5");
    EXPECT_EQ(edit("E_ModbusMaster_TimeOut")->text(), "1.5");
    dialog().reject();
}

TEST_F(CommunicationEditorTest, FailedChecksShowTheirMessageAndWriteNothing)
{
    dialog().show();
    edit("E_DMX_ChannelNum")->setText("23");
    list("CB_ModbusMaster_StopBits")->setCurrentIndex(1);
    list("CB_ModbusMaster_Parity")->setCurrentIndex(1);
    // Each OK names only the first check that fails, and the next step clears it. 23 fails the
    // channel range. With 24, two stop bits with parity index 1 fail. Parity 0 then lets the
    // 100001 timeout fail, and timeout 0 lets the 10001 cyclic delay fail.
    dialog().Btn_OKClick();
    edit("E_DMX_ChannelNum")->setText("24");
    dialog().Btn_OKClick();
    list("CB_ModbusMaster_Parity")->setCurrentIndex(0);
    edit("E_ModbusMaster_TimeOut")->setText("100001");
    dialog().Btn_OKClick();
    edit("E_ModbusMaster_TimeOut")->setText("0");
    edit("E_ModbusMaster_CyclicDelay")->setText("10001");
    dialog().Btn_OKClick();
    EXPECT_EQ(boxes.shown,
              errors({"Error DMX!! Channel Number must be between 24 and 512",
                      "Error Modbus Master!! Two Stop Bits can be selected only with None Parity",
                      "Error Modbus Master!! TimeOut must be between 0 and 100000ms",
                      "Error Modbus Master!! Cyclic Delay must be between 0 and 10000ms"}));
    EXPECT_TRUE(dialog().isVisible());
    // No file was written because every OK above was refused.
    EXPECT_FALSE(fs::exists(projectFile("ParGen.xml")));
    dialog().reject();
}

TEST_F(CommunicationEditorTest, RoundTripAndCancel)
{
    CommParameters values;
    values.dmxDirection = 0;
    values.dmxChannels = "24";
    values.dmxEndLineRes = true;
    values.ip = {"10", "1", "2", "3"};
    values.gatewayEnabled = true;
    values.serial = 1;
    values.baudRate = 2;
    values.parity = 2;
    // Both ends of their ranges, timeout 0 and cyclic delay 10000, are accepted and survive the
    // round trip.
    values.timeout = "0";
    values.cyclicDelay = "10000";
    dialog().show();
    dialog().setValues(values);
    dialog().Btn_OKClick();
    const std::string written = readFile(projectFile("ParGen.xml"));
    // Showing the dialog again rereads the saved file, so the values must equal what was set.
    dialog().show();
    EXPECT_EQ(dialog().values(), values);
    edit("E_DMX_ChannelNum")->setText("100");
    // Cancel discards the typed "100", leaves the file byte for byte the same and shows "24" on
    // the next opening.
    dialog().findChild<QPushButton*>("Btn_Cancel")->click();
    EXPECT_EQ(readFile(projectFile("ParGen.xml")), written);
    dialog().show();
    EXPECT_EQ(edit("E_DMX_ChannelNum")->text(), "24");
    dialog().reject();
}

TEST_F(CommunicationEditorTest, MalformedFileIsReportedAndShowsDefaults)
{
    // The XML is cut off after "0". Reading it shows one error naming the file and falls back to
    // the defaults.
    writeFile(projectFile("ParGen.xml"), "<Par_Gen><DMX_DMX>0");
    dialog().show();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, test::ShownBox::Kind::Error);
    EXPECT_NE(boxes.shown[0].text.find("ParGen.xml"), std::string::npos);
    EXPECT_EQ(dialog().values(), CommParameters{});
    dialog().reject();
    // Rejecting with nothing changed leaves the broken file as it was.
    EXPECT_EQ(readFile(projectFile("ParGen.xml")), "<Par_Gen><DMX_DMX>0");
}

TEST_F(CommunicationEditorTest, HeadersFoldPanelsAndTheWheelScrollsWithoutTurningLists)
{
    dialog().show();
    dialog().resize(460, 300);
    QApplication::processEvents();
    auto* header = dialog().findChild<QToolButton*>("CP_Modbus_Master_Header");
    QWidget* baudrate = list("CB_ModbusMaster_Baudrate");
    QWidget* ethernet = dialog().findChild<QWidget*>("CP_Ethernet");
    const int ethernetTop = ethernet->y();
    EXPECT_TRUE(baudrate->isVisible());
    // Folding the Modbus Master panel hides its fields and moves the panels below it up. Unfolding
    // puts them back exactly.
    header->click();
    QApplication::processEvents();
    EXPECT_FALSE(baudrate->isVisible());
    EXPECT_LT(ethernet->y(), ethernetTop); // the panels below move up
    header->click();
    QApplication::processEvents();
    EXPECT_TRUE(baudrate->isVisible());
    EXPECT_EQ(ethernet->y(), ethernetTop);

    QScrollBar* bar = dialog().findChild<QScrollArea*>("CPG")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();
    // One notch down (-120) over the baud-rate list must scroll the area and not change the list's
    // selection.
    QWheelEvent down(QPointF(5, 5), baudrate->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(baudrate, &down);
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(list("CB_ModbusMaster_Baudrate")->currentIndex(), 7);
    EXPECT_EQ(dialog().width(), 460);
    // The width stays 460 after asking for 600, so the dialog refuses to grow wider.
    dialog().resize(600, 300);
    EXPECT_EQ(dialog().width(), 460);
    dialog().reject();
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// OK names the first bad field only; the fields show every one as it is typed.
TEST_F(CommunicationEditorTest, EveryBadFieldIsMarkedWhileTyping)
{
    dialog().show();
    QLineEdit* channels = edit("E_DMX_ChannelNum");
    QLineEdit* timeout = edit("E_ModbusMaster_TimeOut");
    EXPECT_TRUE(channels->styleSheet().isEmpty());
    channels->setText("10");
    timeout->setText("x");
    for (QLineEdit* field : {channels, timeout})
        EXPECT_TRUE(field->styleSheet().contains("border")) << field->objectName().toStdString();
    EXPECT_TRUE(channels->toolTip().startsWith(
        "Error DMX!! Channel Number must be between 24 and 512\n\nInsert the Channel Number"));
    EXPECT_TRUE(timeout->toolTip().startsWith("Error Modbus Master!! TimeOut must be between"));
    // A field that was never touched stays unmarked.
    EXPECT_TRUE(edit("E_ModbusMaster_CyclicDelay")->styleSheet().isEmpty());
    channels->setText("24");
    EXPECT_TRUE(channels->styleSheet().isEmpty());
    EXPECT_EQ(channels->toolTip(), "Insert the Channel Number for the DMX, between 24 and 512");
    dialog().reject();
}

// An address octet the device would take otherwise is marked as typed and refused by OK; a
// gateway outside the subnet is marked, and saved.
TEST_F(CommunicationEditorTest, AnImpossibleAddressIsMarkedAndRefused)
{
    dialog().show();
    QLineEdit* last = edit("E_Ethernet_IP4");
    // Out of range, negative, empty and non-numeric values are all marked. Each one adds one
    // refused OK, so four boxes follow.
    for (const char* typed : {"300", "-1", "", "x"}) {
        last->setText(typed);
        EXPECT_TRUE(last->styleSheet().contains("border")) << typed;
        EXPECT_TRUE(
            last->toolTip().startsWith("The device address must be four numbers from 0 to 255"))
            << last->toolTip().toStdString();
        dialog().Btn_OKClick();
    }
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_FALSE(fs::exists(projectFile("ParGen.xml")));
    last->setText("44");
    EXPECT_TRUE(last->styleSheet().isEmpty());
    edit("E_Ethernet_SM2")->setText("0");
    edit("E_Ethernet_SM3")->setText("255");
    EXPECT_TRUE(edit("E_Ethernet_SM1")->styleSheet().contains("border")) << "not contiguous";
    dialog().Btn_OKClick();
    EXPECT_EQ(boxes.shown.size(), 5u);
    // With the mask contiguous, the gateway starting with 10 lies outside the subnet. It is
    // marked, yet OK shows no box and saves the file.
    edit("E_Ethernet_SM2")->setText("255");
    edit("E_Ethernet_SM3")->setText("0");
    box("CB_Ethernet_En_GAT")->setChecked(true);
    edit("E_Ethernet_GAT1")->setText("10");
    EXPECT_TRUE(edit("E_Ethernet_GAT4")->styleSheet().contains("border")) << "outside the subnet";
    dialog().Btn_OKClick();
    EXPECT_EQ(boxes.shown.size(), 5u);
    EXPECT_NE(readFile(projectFile("ParGen.xml")).find("<Ethernet_IP4>44<"), std::string::npos);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(CommunicationEditorTest, ClosingWithAChangedFieldAsksFirst)
{
    dialog().show();
    // Closing with no changes asks nothing and just hides the dialog.
    dialog().reject();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(dialog().isVisible());

    dialog().show();
    edit("E_ModbusMaster_TimeOut")->setText("1234");
    // `unsavedAnswers` queues the answer given to the next unsaved-changes question. KeepEditing
    // keeps the dialog open.
    boxes.unsavedAnswers = {UnsavedChoice::KeepEditing};
    dialog().reject();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, test::ShownBox::Kind::Unsaved);
    EXPECT_TRUE(dialog().isVisible());
    // Save writes the changed timeout before closing, so "1234" is found in the file.
    boxes.unsavedAnswers = {UnsavedChoice::Save};
    dialog().reject();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_NE(test::readFile(projectFile("ParGen.xml")).find("1234"), std::string::npos);
}

} // namespace
} // namespace telvan

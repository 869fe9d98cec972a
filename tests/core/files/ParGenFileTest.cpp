/*
 * Checks how ParGen.xml is written, read back and validated. Writes are compared with exact file
 * text, or passed through readParGenFile, whose result carries a FileRead status, a reason and the
 * values. Reads of hand-written XML show that each element falls back to its own default on its
 * own. The parameterized table applies one edit to a default CommParameters and expects the number
 * of the first message checkCommParameters reports. The last test shows commParameterProblems
 * listing every failing field under its attribute name, with checkCommParameters returning the
 * first of them.
 */
#include "files/ParGenFile.h"

#include "Described.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The writer's output for a default CommParameters is one line: no XML declaration, no whitespace
// between elements, and a version comment after the root. Any change to a default value or to
// element order breaks the byte comparison below.
constexpr const char* kEditorDefaultsFile =
    "<Par_Gen><DMX_DMX>1</DMX_DMX><DMX_Num_Channels>512</DMX_Num_Channels>"
    "<DMX_END_LINE_RES>0</DMX_END_LINE_RES><Ethernet_IP1>192</Ethernet_IP1>"
    "<Ethernet_IP2>168</Ethernet_IP2><Ethernet_IP3>0</Ethernet_IP3><Ethernet_IP4>5</Ethernet_IP4>"
    "<Ethernet_SM1>255</Ethernet_SM1><Ethernet_SM2>255</Ethernet_SM2><Ethernet_SM3>255</"
    "Ethernet_SM3>"
    "<Ethernet_SM4>0</Ethernet_SM4><Ethernet_GAT1>192</Ethernet_GAT1><Ethernet_GAT2>168</"
    "Ethernet_GAT2>"
    "<Ethernet_GAT3>0</Ethernet_GAT3><Ethernet_GAT4>1</Ethernet_GAT4><Ethernet_EN_GAT>0</"
    "Ethernet_EN_GAT>"
    "<ModbusM_SERIAL>0</ModbusM_SERIAL><ModbusM_BAUDRATE>7</ModbusM_BAUDRATE>"
    "<ModbusM_PARITY>0</ModbusM_PARITY><ModbusM_STOPBITS>0</ModbusM_STOPBITS>"
    "<ModbusM_TIMEOUT>1000</ModbusM_TIMEOUT><ModbusM_CYCLIC>100</ModbusM_CYCLIC></Par_Gen>"
    "<!--SW_VERSION = 1.101-->";

TEST(ParGenFileTest, DefaultsAreWrittenExactly)
{
    TempDir dir;
    ASSERT_TRUE(writeParGenFile(dir / "ParGen.xml", CommParameters{}));
    EXPECT_EQ(readFile(dir / "ParGen.xml"), kEditorDefaultsFile);
}

TEST(ParGenFileTest, RoundTripKeepsTextsAsTyped)
{
    TempDir dir;
    CommParameters values;
    values.dmxDirection = 0;
    values.dmxChannels = "024";
    values.dmxEndLineRes = true;
    // Values are kept as the typed strings, so an out-of-range "300", a leading blank, letters and
    // an empty octet must all come back unchanged. Rejecting them is left to checkCommParameters.
    values.ip = {"300", " 10", "abc", ""};
    values.mask = {"255", "255", "0", "0"};
    values.gateway = {"10", "0", "0", "254"};
    values.gatewayEnabled = true;
    values.serial = 1;
    values.baudRate = 3;
    values.parity = 2;
    values.stopBits = 1;
    values.timeout = "0";
    values.cyclicDelay = "10000";
    ASSERT_TRUE(writeParGenFile(dir / "ParGen.xml", values));
    const CommParametersRead read = readParGenFile(dir / "ParGen.xml");
    EXPECT_EQ(read.status, FileRead::Read);
    // This relies on CommParameters equality comparing every field, octet arrays included.
    EXPECT_EQ(read.values, values);
}

TEST(ParGenFileTest, ReadsEachElementUnderItsOwnGuard)
{
    TempDir dir;
    // Each element present holds a value the reader may reject, and the address, mask, gateway,
    // timeout and cyclic elements are absent. The expectations therefore show a fallback per field
    // rather than the rejection of the whole file.
    writeFile(dir / "ParGen.xml",
              "<Par_Gen><DMX_DMX>x</DMX_DMX><DMX_Num_Channels>64</DMX_Num_Channels>"
              "<DMX_END_LINE_RES>true</DMX_END_LINE_RES><Ethernet_EN_GAT> 1</Ethernet_EN_GAT>"
              "<ModbusM_BAUDRATE>9</ModbusM_BAUDRATE><ModbusM_PARITY>-1</ModbusM_PARITY>"
              "<ModbusM_SERIAL>1</ModbusM_SERIAL><ModbusM_STOPBITS>b</ModbusM_STOPBITS></Par_Gen>");
    const CommParameters read = readParGenFile(dir / "ParGen.xml").values;
    // "x" is no number, so DMX_DMX keeps its default 1 instead of reading as 0.
    EXPECT_EQ(read.dmxDirection, 1);
    EXPECT_EQ(read.dmxChannels, "64");
    // Only the digit form counts as true: "true" here and " 1" with its leading blank both leave
    // the flag false.
    EXPECT_FALSE(read.dmxEndLineRes);
    EXPECT_FALSE(read.gatewayEnabled);
    // Parity -1 and stop bits "b" likewise fall back to 0, while SERIAL 1 is valid and kept.
    EXPECT_EQ(read.baudRate, 7); // an index beyond the list falls back, never "-1"
    EXPECT_EQ(read.parity, 0);
    EXPECT_EQ(read.serial, 1);
    EXPECT_EQ(read.stopBits, 0);
    // Absent elements leave the default values, for the whole address and for the timeout text.
    EXPECT_EQ(read.ip, CommParameters{}.ip);
    EXPECT_EQ(read.timeout, "1000");
}

TEST(ParGenFileTest, MissingAndMalformedFilesGiveDefaults)
{
    TempDir dir;
    // With no file at all, the status is Missing.
    EXPECT_EQ(readParGenFile(dir / "ParGen.xml").status, FileRead::Missing);
    // The root is never closed, so the whole parse fails. Every value takes its default, even
    // DMX_DMX, whose element was complete.
    writeFile(dir / "ParGen.xml", "<Par_Gen><DMX_DMX>0</DMX_DMX>");
    const CommParametersRead broken = readParGenFile(dir / "ParGen.xml");
    EXPECT_EQ(broken.status, FileRead::Malformed);
    EXPECT_EQ(broken.values, CommParameters{});
    // A comment before the root once made every element take its default.
    writeFile(dir / "ParGen.xml", "<!--x--><Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen>");
    EXPECT_EQ(readParGenFile(dir / "ParGen.xml").values.dmxDirection, 0);
    // Opening a FIFO for reading blocks until a writer appears, so this case can only finish if
    // the reader turns the pipe away by its file type. The reason text is compared exactly.
    mkfifo((dir / "FIFO.xml").c_str(), 0600);
    const CommParametersRead fifo = readParGenFile(dir / "FIFO.xml");
    EXPECT_EQ(fifo.status, FileRead::Unreadable);
    EXPECT_EQ(fifo.reason, "it is a FIFO (named pipe), not a regular file");
}

TEST(ParGenFileTest, FailedSaveLeavesTheFolderStandingThere)
{
    TempDir dir;
    // A folder at the target path must make the write fail, and the failed save must neither
    // remove nor replace it.
    fs::create_directory(dir / "ParGen.xml");
    EXPECT_FALSE(writeParGenFile(dir / "ParGen.xml", CommParameters{}));
    EXPECT_TRUE(fs::is_directory(dir / "ParGen.xml"));
}

// One row of the check table. The name becomes the test's suffix through the lambda at the end of
// the instantiation, edit changes a default CommParameters, and message is the expected number, or
// nullopt when every check passes.
struct CheckCase
{
    const char* name;
    void (*edit)(CommParameters&);
    std::optional<int> message;
};

class ParGenCheckTest : public ::testing::TestWithParam<CheckCase>
{};

TEST_P(ParGenCheckTest, ReportsTheFirstFailedCheck)
{
    CommParameters values;
    // The defaults pass every check (the Defaults case), so each expected number comes from the
    // single edit alone.
    GetParam().edit(values);
    // The result is compared with an optional number, so a passing check must map to nullopt.
    EXPECT_EQ(test::messageNumber(checkCommParameters(values)), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParGenCheckTest,
    ::testing::Values(
        CheckCase{"Defaults", [](CommParameters&) {}, std::nullopt},
        CheckCase{"Channels24", [](CommParameters& v) { v.dmxChannels = "24"; }, std::nullopt},
        CheckCase{"Channels23", [](CommParameters& v) { v.dmxChannels = "23"; }, 1011},
        CheckCase{"Channels513", [](CommParameters& v) { v.dmxChannels = "513"; }, 1011},
        CheckCase{"ChannelsEmpty", [](CommParameters& v) { v.dmxChannels = ""; }, 1011},
        CheckCase{"ChannelsLetters", [](CommParameters& v) { v.dmxChannels = "abc"; }, 1011},
        CheckCase{"TwoStopBitsNone", [](CommParameters& v) { v.stopBits = 1; }, std::nullopt},
        CheckCase{"TwoStopBitsOdd",
                  [](CommParameters& v) {
                      // Stop bits index 1 passes with the default parity 0 but fails with parity
                      // 1.
                      v.stopBits = 1;
                      v.parity = 1;
                  },
                  1158},
        CheckCase{"StopBitsBeforeTimeout",
                  [](CommParameters& v) {
                      // Both the stop bits with parity and the timeout are wrong here. Getting
                      // 1158 and not 1159 shows that the stop-bit check runs before the timeout
                      // check.
                      v.stopBits = 1;
                      v.parity = 2;
                      v.timeout = "-1";
                  },
                  1158},
        CheckCase{"Timeout0", [](CommParameters& v) { v.timeout = "0"; }, std::nullopt},
        CheckCase{"Timeout100000", [](CommParameters& v) { v.timeout = "100000"; }, std::nullopt},
        CheckCase{"Timeout100001", [](CommParameters& v) { v.timeout = "100001"; }, 1159},
        CheckCase{"TimeoutMinus1", [](CommParameters& v) { v.timeout = "-1"; }, 1159},
        CheckCase{"Cyclic10000", [](CommParameters& v) { v.cyclicDelay = "10000"; }, std::nullopt},
        CheckCase{"Cyclic10001", [](CommParameters& v) { v.cyclicDelay = "10001"; }, 1160},
        // The device keeps an octet's low eight bits, or its default for what is no number:
        // an address nobody typed.
        CheckCase{"Ip255", [](CommParameters& v) { v.ip[3] = "255"; }, std::nullopt},
        CheckCase{"Ip300", [](CommParameters& v) { v.ip[3] = "300"; }, 922},
        CheckCase{"IpMinus1", [](CommParameters& v) { v.ip[0] = "-1"; }, 922},
        CheckCase{"IpEmpty", [](CommParameters& v) { v.ip[1] = ""; }, 922},
        CheckCase{"IpLetter", [](CommParameters& v) { v.ip[2] = "x"; }, 922},
        CheckCase{"IpBlank", [](CommParameters& v) { v.ip[2] = " 0"; }, 922},
        CheckCase{"Mask256", [](CommParameters& v) { v.mask[3] = "256"; }, 923},
        CheckCase{"MaskNotContiguous",
                  [](CommParameters& v) {
                      // Each octet is in range, but the one-bits don't run unbroken from the top.
                      // That gives 924, which differs from the octet range message 923.
                      v.mask = {"255", "0", "255", "0"};
                  },
                  924},
        CheckCase{"MaskAllOnes",
                  [](CommParameters& v) {
                      v.mask = {"255", "255", "255", "255"};
                  },
                  std::nullopt},
        CheckCase{"MaskNone",
                  [](CommParameters& v) {
                      v.mask = {"0", "0", "0", "0"};
                  },
                  std::nullopt},
        CheckCase{"MaskTwentyFiveBits",
                  [](CommParameters& v) {
                      v.mask = {"255", "255", "255", "128"};
                  },
                  std::nullopt},
        CheckCase{"GatewayOffNotChecked", [](CommParameters& v) { v.gateway[3] = "x"; },
                  std::nullopt},
        CheckCase{"GatewayOnChecked",
                  [](CommParameters& v) {
                      // With the gateway enabled, the same "x" that passes in GatewayOffNotChecked
                      // fails with 925.
                      v.gatewayEnabled = true;
                      v.gateway[3] = "x";
                  },
                  925},
        CheckCase{"GatewayElsewhereOnlyWarned",
                  [](CommParameters& v) {
                      v.gatewayEnabled = true;
                      v.gateway = {"10", "0", "0", "1"};
                  },
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST(ParGenProblemsTest, EveryFailingFieldOrOnlyTheFirst)
{
    CommParameters values;
    // Channels 10 is below 24, two stop bits come with parity 2, and the cyclic delay is "x":
    // three failures in three different fields.
    values.dmxChannels = "10";
    values.stopBits = 1;
    values.parity = 2;
    values.cyclicDelay = "x";
    // Every failure is listed, in the order of the fields, each naming its XML element.
    const std::vector<Problem> every = commParameterProblems(values, false);
    EXPECT_EQ(every,
              (std::vector<Problem>{
                  {.message = Msg::ParGenChannelsRange, .attribute = "DMX_Num_Channels"},
                  {.message = Msg::ParGenTwoStopBitsNeedNoParity, .attribute = "ModbusM_STOPBITS"},
                  {.message = Msg::ParGenCyclicDelayRange, .attribute = "ModbusM_CYCLIC"},
              }));
    // checkCommParameters returns the first entry of that list, the channel range.
    EXPECT_EQ(checkCommParameters(values), every.front());

    // Each bad octet on its own field; a gateway outside the subnet is a warning.
    CommParameters address;
    // Octets 2 and 4 are out of range, and each is reported on its own attribute. No gateway
    // warning is added while the address itself is invalid.
    address.ip = {"192", "300", "0", "-1"};
    address.gatewayEnabled = true;
    address.gateway = {"10", "0", "0", "1"};
    EXPECT_EQ(
        commParameterProblems(address, false),
        (std::vector<Problem>{{.message = Msg::ParGenAddressOctet, .attribute = "Ethernet_IP2"},
                              {.message = Msg::ParGenAddressOctet, .attribute = "Ethernet_IP4"}}));
    address.ip = {"192", "168", "0", "5"};
    EXPECT_EQ(commParameterProblems(address, false),
              (std::vector<Problem>{{.message = Msg::ParGenGatewayOutsideSubnet,
                                     .severity = Severity::Warning,
                                     .attribute = "Ethernet_GAT1"}}));
    address.gateway = {"192", "168", "0", "254"};
    EXPECT_TRUE(commParameterProblems(address, false).empty());
}

} // namespace
} // namespace telvan

/*
 * Builds the device's two memory images with buildImages from XML files in a temporary folder, and
 * checks their bytes. The fixture writes ParGen.xml and ModbusM_SetAccess.xml, calls build, which
 * stores the ImageBuild in built, and then reads from it. bank1 is a parameter block read with
 * low-byte-first helpers. bank2 is 512 DMX default bytes followed by fixed-size rule records
 * decoded by parseRuleRecord. The DMX direction in ParGen.xml picks which access section is
 * compiled, and only enabled rows take slots, in row order. Bad input ends the build with a
 * described problem and empty banks, and writeDeviceImages stores both banks under bin.
 */
#include "image/DeviceImages.h"

#include "files/ParGenFile.h"
#include "image/ByteWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include "ByteCompare.h"
#include "Described.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

class DeviceImagesTest : public ::testing::Test
{
protected:
    // Each call replaces built with a fresh result. Spans from bank1 or bank2 taken before a later
    // build belong to the replaced images, which is why the byte-identity test copies them first.
    // Returns the problem text, or nullopt on success.
    std::optional<std::string> build()
    {
        built = buildImages(dir.path());
        return test::described(built.problem());
    }
    // Builds and fails the test when the build reports an error.
    void buildOk()
    {
        const std::optional<std::string> error = build();
        // An ASSERT inside a helper only returns from the helper, so the calling test goes on
        // after a failed buildOk; the failure is still recorded.
        ASSERT_FALSE(error) << *error;
    }
    std::span<const std::uint8_t> bank1() const { return built.images.bank1; }
    std::span<const std::uint8_t> bank2() const { return built.images.bank2; }
    bool dmxOutput() const { return built.loaded.configuration.settings.dmxOutput; }
    std::size_t ruleCount() const { return built.loaded.configuration.sent.size(); }
    std::uint8_t b1(std::size_t offset) const { return bank1()[offset]; }
    // Values are read low byte first. For example, 3476 = 0x0D94 is stored at offset 2044 as 0x94,
    // 0x0D, 0, 0.
    std::uint16_t u16(std::size_t offset) const { return getU16(bank1(), offset); }
    std::uint32_t u32(std::size_t offset) const { return getU32(bank1(), offset); }
    RuleRecord slot(std::size_t index) const
    {
        // Rule records begin right after the kDmxChannelSlots DMX bytes, so slot i starts at
        // kDmxChannelSlots + i * kRuleRecordSize.
        return parseRuleRecord(std::span<const std::uint8_t, kRuleRecordSize>(
            bank2().data() + kDmxChannelSlots + index * kRuleRecordSize, kRuleRecordSize));
    }
    void writeParGen(const std::string& elements)
    {
        writeFile(dir / "ParGen.xml", "<Par_Gen>" + elements + "</Par_Gen>");
    }
    void writeAccess(const std::string& read, const std::string& write)
    {
        // Both sections are always written, even empty, because a file without Modbus_Read ends
        // the build.
        writeFile(dir / "ModbusM_SetAccess.xml", "<EtherNetIP_to_Modbus><Modbus_Read>" + read +
                                                     "</Modbus_Read><Modbus_Write>" + write +
                                                     "</Modbus_Write></EtherNetIP_to_Modbus>");
    }

    TempDir dir;
    ImageBuild built;
};

// A read row: holding register, slave 1, address 10, two points, poll 500, MaxError 3. It has no
// OnChange, which only write rows require (see the error on Modbus_Write row 2).
std::string readRow(const std::string& enable, const std::string& extra = "")
{
    return "<row Enable=\"" + enable +
           "\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"10\" NPoint=\"2\" "
           "PollTime=\"500\" "
           "MaxError=\"3\" " +
           extra + "/>";
}

std::string writeRow(const std::string& type, const std::string& points,
                     const std::string& extra = "")
{
    // A write row is always enabled and always carries OnChange, so it passes the attributes a
    // write row requires.
    return "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"" + type + "\" Address=\"0\" NPoint=\"" +
           points + "\" PollTime=\"0\" OnChange=\"N\" MaxError=\"0\" " + extra + "/>";
}

TEST_F(DeviceImagesTest, WithoutAnyFileTheBlockHoldsItsDefaults)
{
    // Without any file the build still succeeds. bank2 is 512 + 1024 * 32 = 33280 bytes.
    buildOk();
    ASSERT_EQ(bank1().size(), 2048u);
    ASSERT_EQ(bank2().size(), 512u + 1024u * 32u);
    EXPECT_EQ(u32(0), 250000u);
    EXPECT_EQ(u32(4), 250000u);
    EXPECT_EQ(u32(12), 9600u);
    EXPECT_EQ(u16(52), 10000);
    EXPECT_EQ(u16(54), 10001);
    EXPECT_EQ(u16(56), 10001);
    for (std::size_t offset = 436; offset <= 443; ++offset)
        EXPECT_EQ(b1(offset), 8) << offset;
    const std::uint8_t addresses[12] = {192, 168, 2, 205, 255, 255, 255, 0, 255, 255, 255, 255};
    for (std::size_t byte = 0; byte < 12; ++byte)
        EXPECT_EQ(b1(40 + byte), addresses[byte]) << 40 + byte;
    EXPECT_EQ(u32(32), 0u);
    EXPECT_EQ(u32(400), 0u);
    EXPECT_EQ(u16(476), 0);
    EXPECT_EQ(u16(478), 0);
    EXPECT_EQ(b1(97), 0);
    EXPECT_EQ(u32(196), 0x80200u);
    EXPECT_EQ(u32(480), 0x80000u);
    EXPECT_EQ(u32(72), 0u);
    EXPECT_TRUE(dmxOutput());
    EXPECT_EQ(u32(2044), 3476u);
    EXPECT_TRUE(
        test::bytesEqual(std::vector<std::uint8_t>{0x94, 0x0D, 0x00, 0x00}, bank1().subspan(2044)));
    // With no DMX defaults and no rules, every byte of bank2 is zero.
    EXPECT_TRUE(test::bytesEqual(std::vector<std::uint8_t>(kBank2Size, 0), bank2()));
}

TEST_F(DeviceImagesTest, EditorDefaultParGen)
{
    ASSERT_TRUE(writeParGenFile(dir / "ParGen.xml", CommParameters{}));
    buildOk();
    const std::vector<std::uint8_t> addresses = {192, 168, 0,   5,   255, 255,
                                                 255, 0,   255, 255, 255, 255};
    EXPECT_TRUE(test::bytesEqual(addresses, bank1().subspan(40, 12)));
    EXPECT_EQ(u16(476), 0);
    EXPECT_EQ(u16(478), 512);
    EXPECT_EQ(b1(97), 1);
    EXPECT_EQ(u32(400), 115200u);
    EXPECT_EQ(b1(424), 0);
    EXPECT_EQ(b1(430), 0);
    EXPECT_EQ(b1(436), 8);
    EXPECT_EQ(u32(32), 1000u);
    EXPECT_EQ(u32(36), 100u);
    EXPECT_EQ(u32(196), 0x80200u);
    EXPECT_EQ(u32(480), 0x80000u);
    EXPECT_TRUE(
        test::bytesEqual(std::vector<std::uint8_t>{0xDF, 0x0E, 0x00, 0x00}, bank1().subspan(2044)));
}

// One ParGen case. elements are wrapped in Par_Gen, and the value of width 1, 2 or 4 bytes at
// offset must equal expected.
struct ParGenCase
{
    const char* name;
    const char* elements;
    std::size_t offset;
    std::size_t width;
    std::uint32_t expected;
};

class ParGenFieldTest : public DeviceImagesTest, public ::testing::WithParamInterface<ParGenCase>
{};

// The table also shows that stop bits 1 is stored as 2 while 3 stays 3. Only an exact "0" for
// SERIAL stores 1; " 0" or a missing element stores 0. Input direction moves the channel count
// from 478 to 476, and a missing DMX_DMX counts as output. Gateway bytes 192, 168, 0, 1 read
// low-first as 0x0100A8C0, a disabled gateway stores 0xFFFFFFFF, and timeout -1 is stored as its
// 32-bit two's complement 0xFFFFFFFF.
TEST_P(ParGenFieldTest, StoresTheField)
{
    writeParGen(GetParam().elements);
    buildOk();
    const std::size_t offset = GetParam().offset;
    const std::uint32_t actual = GetParam().width == 4   ? u32(offset)
                                 : GetParam().width == 2 ? u16(offset)
                                                         : b1(offset);
    EXPECT_EQ(actual, GetParam().expected);
}

// Numbers keep only their field's low bits: IP1 300 gives 300 - 256 = 44, parity 258 gives 2, and
// channels 65537 gives 65537 - 65536 = 1. An octet that is no number takes the device default 205,
// not 0. The baud rate is an index: 0 gives 1200, 3 gives 9600, 8 and -1 also give 9600, and a
// missing element gives 115200.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParGenFieldTest,
    ::testing::Values(
        ParGenCase{"Ip300StoredAs44", "<Ethernet_IP1>300</Ethernet_IP1>", 40, 1, 44},
        ParGenCase{"IpNotANumberTakesDefault", "<Ethernet_IP4>x</Ethernet_IP4>", 43, 1, 205},
        ParGenCase{"Baud3", "<ModbusM_BAUDRATE>3</ModbusM_BAUDRATE>", 400, 4, 9600},
        ParGenCase{"Baud0", "<ModbusM_BAUDRATE>0</ModbusM_BAUDRATE>", 400, 4, 1200},
        ParGenCase{"Baud8", "<ModbusM_BAUDRATE>8</ModbusM_BAUDRATE>", 400, 4, 9600},
        ParGenCase{"BaudMinus1", "<ModbusM_BAUDRATE>-1</ModbusM_BAUDRATE>", 400, 4, 9600},
        ParGenCase{"BaudMissing", "<DMX_DMX>1</DMX_DMX>", 400, 4, 115200},
        ParGenCase{"StopBits1Becomes2", "<ModbusM_STOPBITS>1</ModbusM_STOPBITS>", 430, 1, 2},
        ParGenCase{"StopBits3Stays", "<ModbusM_STOPBITS>3</ModbusM_STOPBITS>", 430, 1, 3},
        ParGenCase{"Parity258LowByte", "<ModbusM_PARITY>258</ModbusM_PARITY>", 424, 1, 2},
        ParGenCase{"SerialExactZero", "<ModbusM_SERIAL>0</ModbusM_SERIAL>", 97, 1, 1},
        ParGenCase{"SerialBlankZero", "<ModbusM_SERIAL> 0</ModbusM_SERIAL>", 97, 1, 0},
        ParGenCase{"SerialMissing", "<DMX_DMX>1</DMX_DMX>", 97, 1, 0},
        ParGenCase{"InputChannels", "<DMX_DMX>0</DMX_DMX><DMX_Num_Channels>24</DMX_Num_Channels>",
                   476, 2, 24},
        ParGenCase{"InputNoOutput", "<DMX_DMX>0</DMX_DMX><DMX_Num_Channels>24</DMX_Num_Channels>",
                   478, 2, 0},
        ParGenCase{"ChannelsLow16Bits", "<DMX_Num_Channels>65537</DMX_Num_Channels>", 478, 2, 1},
        ParGenCase{"DirectionMissingIsOutput", "<DMX_Num_Channels>100</DMX_Num_Channels>", 478, 2,
                   100},
        ParGenCase{"GatewayEnabled",
                   "<Ethernet_EN_GAT>1</Ethernet_EN_GAT><Ethernet_GAT1>192</Ethernet_GAT1>"
                   "<Ethernet_GAT2>168</Ethernet_GAT2><Ethernet_GAT3>0</Ethernet_GAT3>"
                   "<Ethernet_GAT4>1</Ethernet_GAT4>",
                   48, 4, 0x0100A8C0},
        ParGenCase{"GatewayEnabledDefaults", "<Ethernet_EN_GAT>1</Ethernet_EN_GAT>", 48, 4,
                   0x0102A8C0},
        ParGenCase{"GatewayDisabled",
                   "<Ethernet_EN_GAT>0</Ethernet_EN_GAT><Ethernet_GAT1>1</Ethernet_GAT1>", 48, 4,
                   0xFFFFFFFF},
        ParGenCase{"TimeoutNegative", "<ModbusM_TIMEOUT>-1</ModbusM_TIMEOUT>", 32, 4, 0xFFFFFFFF},
        ParGenCase{"CyclicMissing", "<DMX_DMX>1</DMX_DMX>", 36, 4, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceImagesTest, DirectionDecidesTheCompiledSection)
{
    // Direction 0 is input, which compiles Modbus_Write. The only slot holds the write coil's
    // function 5, and the enabled read row is left out.
    writeParGen("<DMX_DMX>0</DMX_DMX>");
    writeAccess(readRow("Y"), writeRow("Coil Status", "1"));
    buildOk();
    EXPECT_FALSE(dmxOutput());
    EXPECT_EQ(ruleCount(), 1u);
    EXPECT_EQ(slot(0).FunctionCode, 5);
    writeParGen("<DMX_DMX>true</DMX_DMX>"); // anything but "1" is an input
    buildOk();
    EXPECT_FALSE(dmxOutput());
}

TEST_F(DeviceImagesTest, OnlyEnabledRowsTakeSlotsInOrder)
{
    // Rows 11 and 33 are enabled. Row 22 has "N", row 44 has a lower-case "y" and the last row has
    // no Enable, so none of those three count. Under the default output direction the write
    // section isn't compiled, so its bogus type and bare row don't stop the build.
    writeAccess(readRow("Y", "Position=\"11\"") + readRow("N", "Position=\"22\"") +
                    readRow("Y", "Position=\"33\"") + readRow("y", "Position=\"44\"") +
                    "<row Slave_ID=\"1\"/>",
                writeRow("Bogus", "1") + "<row Enable=\"Y\"/>");
    buildOk();
    EXPECT_EQ(ruleCount(), 2u);
    // The number of compiled rules is also stored in bank1 at 72.
    EXPECT_EQ(u32(72), 2u);
    EXPECT_EQ(slot(0).Position, 11);
    EXPECT_EQ(slot(1).Position, 33);
    const RuleRecord first = slot(0);
    EXPECT_EQ(first.SlaveId, 1);
    EXPECT_EQ(first.FunctionCode, 3);
    EXPECT_EQ(first.Address, 10);
    EXPECT_EQ(first.NPoint, 2);
    EXPECT_EQ(first.ByteCount, 4);
    EXPECT_EQ(first.PollTime, 500u);
    EXPECT_EQ(first.MaxError, 3u);
    // Every slot after the used ones stays all zero, checked up to the last, whose raw 32 bytes
    // are compared below.
    for (std::size_t index = 2; index < kRuleSlots; ++index)
        ASSERT_EQ(slot(index), RuleRecord{}) << "slot " << index;
    const std::size_t lastSlot = kDmxChannelSlots + 1023 * kRuleRecordSize;
    EXPECT_TRUE(test::bytesEqual(std::vector<std::uint8_t>(32, 0), bank2().subspan(lastSlot, 32)));
}

struct RuleCase
{
    const char* name;
    // write picks the section, and with it the DMX direction, so the row lands in the section that
    // gets compiled.
    bool write;
    const char* type;
    const char* points;
    std::uint8_t function;
    std::uint8_t byteCount;
};

class RuleFunctionTest : public DeviceImagesTest, public ::testing::WithParamInterface<RuleCase>
{};

TEST_P(RuleFunctionTest, FunctionCodeAndByteCount)
{
    const RuleCase& rule = GetParam();
    const std::string row = "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"" + std::string(rule.type) +
                            "\" Address=\"0\" NPoint=\"" + rule.points +
                            "\" PollTime=\"1\" OnChange=\"N\" MaxError=\"0\"/>";
    writeParGen(rule.write ? "<DMX_DMX>0</DMX_DMX>" : "<DMX_DMX>1</DMX_DMX>");
    writeAccess(rule.write ? "" : row, rule.write ? row : "");
    buildOk();
    EXPECT_EQ(slot(0).FunctionCode, rule.function);
    EXPECT_EQ(slot(0).ByteCount, rule.byteCount);
}

// Types match regardless of case but otherwise exactly: a double space or a leading blank gives
// function 0. A write of one point uses 5 or 6, more points use 15 or 16; 65537 points keep their
// low 16 bits, 1, so the write is single. Coils and input status take one bit per point: 9 gives 2
// bytes and 2000 gives 250. Registers and unknown types take 2 bytes per point, and 200 registers
// give 400, stored in 8 bits as 400 - 256 = 144.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleFunctionTest,
    ::testing::Values(RuleCase{"WriteCoil1", true, "COIL STATUS", "1", 5, 1},
                      RuleCase{"WriteCoil16", true, "Coil Status", "16", 15, 2},
                      RuleCase{"WriteHolding1", true, "HOLDING REGISTER", "1", 6, 2},
                      RuleCase{"WriteHolding10", true, "HOLDING REGISTER", "10", 16, 20},
                      RuleCase{"WriteHolding65537IsSingle", true, "HOLDING REGISTER", "65537", 6,
                               2},
                      RuleCase{"WriteInputRegisterUnknown", true, "INPUT REGISTER", "2", 0, 4},
                      RuleCase{"ReadCoil9", false, "COIL STATUS", "9", 1, 2},
                      RuleCase{"ReadInputStatus2000", false, "Input Status", "2000", 2, 250},
                      RuleCase{"ReadHolding125", false, "HOLDING REGISTER", "125", 3, 250},
                      RuleCase{"ReadHolding200", false, "HOLDING REGISTER", "200", 3, 144},
                      RuleCase{"ReadHoldingLowerCase", false, "holding register", "1", 3, 2},
                      RuleCase{"ReadInputRegister", false, "INPUT REGISTER", "3", 4, 6},
                      RuleCase{"ReadTwoSpaces", false, "INPUT  REGISTER", "3", 0, 6},
                      RuleCase{"ReadLeadingBlank", false, " COIL STATUS", "8", 0, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceImagesTest, OptionsAndOptionalFields)
{
    // Under the default output direction the read row is compiled. Swap "Y" and SwapWord "y" give
    // 0x0C, so flags accept lower case, unlike Enable. An empty Bit or Index_Topic and an absent
    // Position give 0; the write row's Position "x" is never compiled.
    writeAccess(readRow("Y", "Swap=\"Y\" SwapWord=\"y\" Bit=\"\" Index_Topic=\"\""),
                writeRow("HOLDING REGISTER", "2", "OnCMD=\"Y\" Bit=\"\" Position=\"x\""));
    buildOk();
    EXPECT_EQ(slot(0).Options, 0x0C);
    EXPECT_EQ(slot(0).StartBit, 0);
    EXPECT_EQ(slot(0).TopicIndex, 0);
    EXPECT_EQ(slot(0).Position, 0);

    // Switching to input compiles the write row. OnChange "y" with OnCMD "Y" gives 0x11. Slave 300
    // and address 70000 keep their low bits, while PollTime keeps all 32.
    writeParGen("<DMX_DMX>0</DMX_DMX>");
    writeAccess("",
                "<row Enable=\"Y\" Slave_ID=\"300\" Type=\"HOLDING REGISTER\" Address=\"70000\" "
                "NPoint=\"2\" PollTime=\"100000000\" OnChange=\"y\" OnCMD=\"Y\" MaxError=\"7\" "
                "Position=\"1499\" Bit=\"7\" Index_Topic=\"9\"/>");
    buildOk();
    const RuleRecord write = slot(0);
    EXPECT_EQ(write.Options, 0x11);
    EXPECT_EQ(write.SlaveId, 44);            // 300, low 8 bits
    EXPECT_EQ(write.Address, 70000 - 65536); // low 16 bits
    EXPECT_EQ(write.PollTime, 100000000u);
    EXPECT_EQ(write.Position, 1499);
    EXPECT_EQ(write.StartBit, 7);
    EXPECT_EQ(write.TopicIndex, 9);
    EXPECT_EQ(write.MaxError, 7u);
}

TEST_F(DeviceImagesTest, DataFormatGroup)
{
    // With Float_Conv set, the format is 0x03 for little and 0x02 for big endian; without Endian
    // the whole group falls back to 0x00. Signed adds 0x04 even when Float_Conv is "N". The
    // operation codes are 6, 13 and 9 for the texts shown, 0 for "/ 7", and 0 whenever Float_Conv
    // is absent or "N".
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"Float_Conv=\"Y\" Operation=\"x 100\" Endian=\"little\"", {0x03, 6}},
        {"Float_Conv=\"y\" Operation=\": 0.008\" Endian=\"BIG\"", {0x02, 13}},
        {"Float_Conv=\"Y\" Endian=\"LITTLE\"", {0x03, 0}},
        {"Float_Conv=\"Y\" Operation=\": 256\"", {0x00, 9}}, // no Endian: the group falls back
        {"Float_Conv=\"Y\" Operation=\"/ 7\" Endian=\"LITTLE\" Signed=\"y\"", {0x07, 0}},
        {"Float_Conv=\"N\" Operation=\"X 10\" Endian=\"LITTLE\" Signed=\"Y\"", {0x04, 0}},
        {"Operation=\"X 10\" Endian=\"LITTLE\"", {0x00, 0}},
    };
    for (const auto& [attributes, expected] : cases) {
        // Each pass rewrites the file and builds again, so slot 0 always holds that pass's single
        // row.
        writeAccess(readRow("Y", attributes), "");
        buildOk();
        EXPECT_EQ(slot(0).DataFormat, expected.first) << attributes;
        EXPECT_EQ(slot(0).OperationCode, expected.second) << attributes;
    }
}

TEST_F(DeviceImagesTest, RequiredAttributeEndsTheBuildNamingFileRowAndAttribute)
{
    // The second row lacks Address. Rows are counted from 1 within their section.
    writeAccess(readRow("Y") + "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"COIL STATUS\" NPoint=\"1\" "
                               "PollTime=\"1\" MaxError=\"0\"/>",
                "");
    EXPECT_EQ(build(),
              "ModbusM_SetAccess.xml, Modbus_Read row 2: the attribute is missing: Address");
    // A stopped build leaves both banks empty rather than partly filled.
    EXPECT_TRUE(bank1().empty());
    EXPECT_TRUE(bank2().empty());
    // Empty text, "1.5" and "0x10" are not integers. 99999999999 is beyond 32 bits, and
    // -2147483649 is one below the smallest signed 32-bit value. Type "A" is unknown but doesn't
    // stop the build, so each error comes from the named attribute. Only the end of the message is
    // compared.
    const std::pair<const char*, const char*> bad[] = {
        {"Slave_ID=\"\" Type=\"A\" NPoint=\"1\" Address=\"1\" PollTime=\"1\" MaxError=\"0\"",
         "not an integer: Slave_ID"},
        {"Slave_ID=\"1\" Type=\"A\" NPoint=\"1.5\" Address=\"1\" PollTime=\"1\" MaxError=\"0\"",
         "not an integer: NPoint"},
        {"Slave_ID=\"1\" NPoint=\"1\" Address=\"1\" PollTime=\"1\" MaxError=\"0\"",
         "missing: Type"},
        {"Slave_ID=\"1\" Type=\"A\" NPoint=\"1\" Address=\"1\" PollTime=\"99999999999\" "
         "MaxError=\"0\"",
         "the attribute's number lies outside the 32-bit range: PollTime"},
        {"Slave_ID=\"1\" Type=\"A\" NPoint=\"1\" Address=\"-2147483649\" PollTime=\"1\" "
         "MaxError=\"0\"",
         "outside the 32-bit range: Address"},
        {"Slave_ID=\"1\" Type=\"A\" NPoint=\"1\" Address=\"0x10\" PollTime=\"1\" "
         "MaxError=\"0\"",
         "the attribute is not an integer: Address"},
    };
    for (const auto& [attributes, ending] : bad) {
        writeAccess(std::string("<row Enable=\"Y\" ") + attributes + "/>", "");
        const std::optional<std::string> error = build();
        ASSERT_TRUE(error) << attributes;
        EXPECT_TRUE(error->ends_with(ending)) << *error;
    }
    // Under input the write section is checked, and its second row lacks OnChange.
    writeParGen("<DMX_DMX>0</DMX_DMX>");
    writeAccess("", writeRow("COIL STATUS", "1") +
                        "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"A\" NPoint=\"1\" Address=\"1\" "
                        "PollTime=\"1\" MaxError=\"0\"/>");
    EXPECT_EQ(build(),
              "ModbusM_SetAccess.xml, Modbus_Write row 2: the attribute is missing: OnChange");
}

TEST_F(DeviceImagesTest, BrokenFilesAndMissingSectionsEndTheBuild)
{
    // "<Par_Gen><DMX_DMX>1" is 19 characters, so the input ends at column 20.
    writeFile(dir / "ParGen.xml", "<Par_Gen><DMX_DMX>1");
    EXPECT_EQ(build(), "ParGen.xml is not well-formed XML: line 1, column 20: no element found");
    fs::remove(dir / "ParGen.xml");
    // An empty file counts as malformed, not as missing.
    writeFile(dir / "DMX_Default_Values.xml", "");
    EXPECT_EQ(build(),
              "DMX_Default_Values.xml is not well-formed XML: line 1, column 1: no element found");
    fs::remove(dir / "DMX_Default_Values.xml");
    writeFile(dir / "ModbusM_SetAccess.xml",
              "<EtherNetIP_to_Modbus><Modbus_Write/></EtherNetIP_to_Modbus>");
    EXPECT_EQ(build(), "ModbusM_SetAccess.xml has no section Modbus_Read");
    // A lone comment leaves no root. The 21-character comment puts the end at column 22.
    writeFile(dir / "ModbusM_SetAccess.xml", "<!--only a comment-->");
    EXPECT_EQ(build(),
              "ModbusM_SetAccess.xml is not well-formed XML: line 1, column 22: no element found");
    // A folder in place of a source file is its own error, distinct from a missing file.
    fs::create_directory(dir / "DMX_Default_Values.xml");
    EXPECT_EQ(build(), "DMX_Default_Values.xml cannot be read: a folder stands in its place");
    fs::remove(dir / "DMX_Default_Values.xml");
    // A duplicate attribute once dropped the rule silently (the first Enable won).
    writeFile(dir / "ModbusM_SetAccess.xml",
              "<EtherNetIP_to_Modbus><Modbus_Read><row Enable=\"N\" Enable=\"Y\"/>"
              "</Modbus_Read></EtherNetIP_to_Modbus>");
    // The second Enable begins after 22 + 13 + 5 + 11 = 51 characters, at column 52.
    EXPECT_EQ(build(), "ModbusM_SetAccess.xml is not well-formed XML: line 1, column 52: "
                       "duplicate attribute");
}

// A declaration or a comment before the root once made the whole file read as empty: the build
// wrote the default address and rules with exit 0.
TEST_F(DeviceImagesTest, DeclarationsAndCommentsBeforeTheRootKeepTheFile)
{
    // The declaration and comment before the root must not hide Par_Gen: IP1 10 has to reach
    // kIpAddress.
    writeFile(dir / "ParGen.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--by hand-->"
                                  "<Par_Gen><Ethernet_IP1>10</Ethernet_IP1></Par_Gen>");
    writeFile(dir / "ModbusM_SetAccess.xml",
              "<!--first--><EtherNetIP_to_Modbus><Modbus_Write/></EtherNetIP_to_Modbus>");
    // The leading comment still lets the file parse, since the error names the missing section
    // rather than malformed XML.
    EXPECT_EQ(build(), "ModbusM_SetAccess.xml has no section Modbus_Read");
    writeFile(dir / "ModbusM_SetAccess.xml",
              "<?xml version=\"1.0\"?><EtherNetIP_to_Modbus><Modbus_Read/></EtherNetIP_to_Modbus>");
    ASSERT_EQ(build(), std::nullopt);
    EXPECT_EQ(bank1()[block::kIpAddress], 10);
}

TEST_F(DeviceImagesTest, MoreEnabledRulesThanSlotsIsAnError)
{
    std::string rows;
    // 1024 enabled rows fill every slot exactly.
    for (int row = 0; row < 1024; ++row)
        rows += readRow("Y");
    writeAccess(rows, "");
    buildOk();
    EXPECT_EQ(ruleCount(), 1024u);
    // The disabled row doesn't count, but one more enabled row fails. The message names the slot
    // count, 1024.
    writeAccess(rows + readRow("N") + readRow("Y"), "");
    EXPECT_EQ(build(),
              "ModbusM_SetAccess.xml, Modbus_Read: enables more rules than the device holds: 1024");
}

TEST_F(DeviceImagesTest, DmxDefaultsByPositionLow8BitsFirst512)
{
    std::string rows;
    // Row 0 holds 300, which becomes 44; row 1 holds -1, whose low byte is 255; every other row n
    // holds n % 256. The comment, a Row without a value and "abc" come after row 600 and don't
    // stop the build.
    for (int row = 0; row < 600; ++row)
        rows += "<Row Default_Value=\"" +
                std::to_string(row == 0   ? 300
                               : row == 1 ? -1
                                          : row % 256) +
                "\"/>";
    writeFile(dir / "DMX_Default_Values.xml",
              "<DMX_Default_Values>" + rows +
                  "<!--x--><Row/><Row Default_Value=\"abc\"/></DMX_Default_Values>");
    buildOk();
    // Only the first 512 rows fill the DMX area, and bank2 keeps its fixed size.
    const auto dmx = bank2().subspan(0, 512);
    EXPECT_EQ(dmx[0], 44);
    EXPECT_EQ(dmx[1], 255);
    EXPECT_EQ(dmx[2], 2);
    EXPECT_EQ(dmx[511], 511 % 256);
    EXPECT_EQ(bank2().size(), kBank2Size);
}

TEST_F(DeviceImagesTest, EachBuildStartsAfreshAndIsByteIdentical)
{
    writeAccess(readRow("Y") + readRow("Y"), "");
    buildOk();
    // A copy, because the next build replaces built and the spans into it.
    const DeviceImages first = built.images;
    buildOk();
    EXPECT_TRUE(test::bytesEqual(first.bank1, bank1()));
    EXPECT_TRUE(test::bytesEqual(first.bank2, bank2()));
    // With one row fewer, slot 1 must be cleared rather than keep the previous build's record.
    writeAccess(readRow("Y"), "");
    buildOk();
    EXPECT_EQ(ruleCount(), 1u);
    EXPECT_EQ(slot(1), RuleRecord{});
}

TEST_F(DeviceImagesTest, WritesBothFilesCreatingBin)
{
    buildOk();
    // An empty result means success, and the bin folder is created as needed.
    EXPECT_FALSE(writeDeviceImages(dir.path(), built.images));
    EXPECT_EQ(fs::file_size(dir / "bin" / "bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(dir / "bin" / "bank2.bin"), kBank2Size);
}

TEST_F(DeviceImagesTest, AFileStandingAsBinIsReportedAndKept)
{
    buildOk();
    // A regular file named bin must produce the message and stay as it was.
    writeFile(dir / "bin", "not a folder");
    const std::optional<std::string> error =
        test::described(writeDeviceImages(dir.path(), built.images));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "The device images could not be written; the images in bin are unchanged. " +
                          (dir / "bin").string() +
                          ": a file stands where the folder should be; remove or rename it");
    EXPECT_EQ(readFile(dir / "bin"), "not a folder");
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST_F(DeviceImagesTest, AStoppedBuildNamesItsPlaceAsAValue)
{
    writeAccess(readRow("Y") + "<row Enable=\"Y\" Slave_ID=\"1\" NPoint=\"1\" Address=\"1\" "
                               "PollTime=\"1\" MaxError=\"0\"/>",
                "");
    // The same stop as an error text, seen as a Problem value: the row is counted from 1, and
    // value holds the attribute name "Type".
    EXPECT_EQ(buildImages(dir.path()).problem(), (Problem{.message = Msg::BuildAttributeMissing,
                                                          .file = "ModbusM_SetAccess.xml",
                                                          .section = "Modbus_Read",
                                                          .row = 2,
                                                          .attribute = "Type",
                                                          .value = "Type"}));
}

} // namespace
} // namespace telvan

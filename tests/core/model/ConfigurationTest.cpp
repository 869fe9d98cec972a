// One truth about a configuration: random projects with the odd values that hand-edited files and
// spreadsheets produce go through the images, the checks, the timing and the probe, and every
// one of them agrees on which rules the device runs, and says where the editors differ.
#include "model/Configuration.h"

#include "analysis/DataArea.h"
#include "analysis/ProjectCheck.h"
#include "base/Text.h"
#include "bus/ProbeRules.h"
#include "image/ByteWriter.h"
#include "image/DeviceImages.h"
#include "image/ImagePairWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Builds the three project files from one seeded std::mt19937, so a seed always yields the same
// files. Every method draws from the shared random_ stream, so the order of calls (parGen,
// dmxDefaults, access, as the test makes them) decides which values land in which file.
class RandomProject
{
public:
    explicit RandomProject(unsigned seed) : random_(seed) {}

    // The direction is left out when "-" is drawn, or is a text other than "0" or "1" such as
    // "true", " 1" or "2". The baud, parity, stop-bit and timeout draws include texts like "-1",
    // "x" and "abc".
    std::string parGen()
    {
        std::string xml = prolog() + "<Par_Gen>";
        if (const std::string direction =
                pick<std::string>({"0", "1", "true", "01", " 1", "2", "-"});
            direction != "-")
            xml += "<DMX_DMX>" + direction + "</DMX_DMX>";
        xml +=
            "<DMX_Num_Channels>" + pick<std::string>({"512", "24", "100"}) + "</DMX_Num_Channels>";
        xml += "<ModbusM_BAUDRATE>" + pick<std::string>({"3", "7", "8", "-1", "x", "5"}) +
               "</ModbusM_BAUDRATE>";
        xml += "<ModbusM_PARITY>" + pick<std::string>({"0", "1", "2", "4"}) + "</ModbusM_PARITY>";
        xml += "<ModbusM_STOPBITS>" + pick<std::string>({"0", "1", "3"}) + "</ModbusM_STOPBITS>";
        xml +=
            "<ModbusM_TIMEOUT>" + pick<std::string>({"1000", "abc", "200"}) + "</ModbusM_TIMEOUT>";
        return xml + "</Par_Gen>";
    }

    std::string dmxDefaults()
    {
        std::string xml = prolog() + "<DMX_Default_Values>";
        // Thirty default rows mix values inside 0–255 with ones above it, below it, non-numeric
        // and with a leading blank, so the range check at the end of the test sees both outcomes.
        for (int channel = 0; channel < 30; ++channel)
            xml += "<Row Default_Value=\"" +
                   pick<std::string>({"0", "255", "17", "256", "300", "-3", "abc", " 7"}) +
                   "\" Mnemonic=\"\"/>";
        return xml + "</DMX_Default_Values>";
    }

    // Each section gets 0 to 13 rows (random_() % 14). Only rows of Modbus_Write are built with
    // OnChange and OnCMD.
    std::string access()
    {
        std::string xml = prolog() + "<EtherNetIP_to_Modbus>";
        for (const char* section : {"Modbus_Read", "Modbus_Write"}) {
            xml += std::string("<") + section + ">";
            const int rows = static_cast<int>(random_() % 14);
            for (int row = 0; row < rows; ++row)
                xml += rule(std::string(section) == "Modbus_Write");
            xml += std::string("</") + section + ">";
        }
        return xml + "</EtherNetIP_to_Modbus>";
    }

private:
    // Takes the item at the remainder of the next draw. Listing an item twice, as "Y" in rule,
    // makes it twice as likely.
    template <typename T> T pick(std::initializer_list<T> items)
    {
        return *(items.begin() + random_() % items.size());
    }
    // The range is inclusive at both ends: number(0, 9) gives one of ten values, 0 through 9.
    std::string number(int low, int high)
    {
        return std::to_string(low + static_cast<int>(random_() % (high - low + 1)));
    }
    std::string prolog()
    {
        return pick<std::string>({"", "<?xml version=\"1.0\"?>", "<!-- by hand -->\n"});
    }
    // Enable mixes the exact "Y" with lookalikes (" Y", "y", "Y ", "yes", empty), and the type
    // names vary in case, blanks and spelling. Slave ids run to 250, addresses to 70000, NPoint to
    // 130, Position to 1510 and Bit to 9.
    std::string rule(bool write)
    {
        std::string row = "<row Enable=\"" +
                          pick<std::string>({"Y", "Y", "Y", "N", " Y", "y", "Y ", "", "yes"}) +
                          "\"";
        row += " Slave_ID=\"" + number(1, 250) + "\"";
        row +=
            " Type=\"" +
            pick<std::string>({"Holding Register", "HOLDING REGISTER", "Coil Status",
                               "Input Register", "Input Status", " coil status", "Holding Reg"}) +
            "\"";
        row += " Address=\"" + number(0, 70000) + "\" NPoint=\"" + number(1, 130) + "\"";
        row += " PollTime=\"" + number(0, 2000) + "\" MaxError=\"" + number(0, 5) + "\"";
        row += " Position=\"" + number(0, 1510) + "\" Bit=\"" + number(0, 9) + "\"";
        row += " Swap=\"" + pick<std::string>({"Y", "N", "y"}) + "\" SwapWord=\"N\"";
        row += " Index_Topic=\"\" Mnemonic=\"m\"";
        if (write)
            row += " OnChange=\"" + pick<std::string>({"Y", "N"}) + "\" OnCMD=\"N\"";
        return row + "/>";
    }

    // The one generator that every draw of pick and number advances.
    std::mt19937 random_;
};

// Collects each rule's row in the order given, so comparing two such lists checks both which rows
// there are and their order.
std::vector<int> rowsOf(const auto& rules)
{
    std::vector<int> rows;
    for (const auto& rule : rules)
        rows.push_back(rule.row);
    return rows;
}

// True only when a problem matches message, row and file at Warning severity; an error with the
// same message does not count.
bool warned(const std::vector<Problem>& problems, Msg message, int row, const std::string& file)
{
    return std::any_of(problems.begin(), problems.end(), [&](const Problem& problem) {
        return problem.message == message && problem.row == row && problem.file == file &&
               problem.severity == Severity::Warning;
    });
}

TEST(ConfigurationTest, EveryViewAgreesOnTheRulesTheDeviceRuns)
{
    // built counts seeds whose project builds. withHiddenDifferences counts rows that look enabled
    // but are not run. Both must pass thresholds after the loop.
    int built = 0, withHiddenDifferences = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir folder;
        RandomProject project(seed);
        writeFile(folder / "ParGen.xml", project.parGen());
        writeFile(folder / "DMX_Default_Values.xml", project.dmxDefaults());
        writeFile(folder / "ModbusM_SetAccess.xml", project.access());

        const LoadedConfiguration loaded = loadConfiguration(folder.path());
        const Configuration& configuration = loaded.configuration;
        // The builder run straight on the folder must report the same stopping problem as the
        // loaded model. When the build stops there are no images to compare, so the seed is
        // skipped.
        ASSERT_EQ(buildImages(folder.path()).problem(), configuration.buildProblem);
        if (!configuration.built())
            continue;
        ++built;
        // The rules the model lists are those bank2 holds, slot by slot, and no more.
        const DeviceImages images = encodeImages(configuration);
        const std::span<const std::uint8_t> bank2 = images.bank2;
        // Bank1's rule-count field must equal the number of sent rules.
        ASSERT_EQ(configuration.sent.size(), getU32(images.bank1, block::kRuleCount));
        // Bank2 starts with kDmxChannelSlots bytes of channels, then one record per slot, so slot
        // 2 begins at kDmxChannelSlots + 2 * kRuleRecordSize.
        for (std::size_t slot = 0; slot < configuration.sent.size(); ++slot)
            EXPECT_EQ(configuration.sent[slot].record,
                      parseRuleRecord(bank2.subspan(kDmxChannelSlots + slot * kRuleRecordSize)
                                          .first<kRuleRecordSize>()));

        // The settings every view reads are the ones bank1 carries.
        const DeviceSettings& device = configuration.settings;
        const std::span<const std::uint8_t> bank1 = images.bank1;
        EXPECT_EQ(getU16(bank1, block::kDmxInChannels), device.dmxInChannels);
        EXPECT_EQ(getU16(bank1, block::kDmxOutChannels), device.dmxOutChannels);
        EXPECT_EQ(getU32(bank1, block::kModbusBaudRate), device.baudRate);
        EXPECT_EQ(bank1[block::kModbusParity], device.parity);
        EXPECT_EQ(bank1[block::kModbusStopBits], device.stopBitsCode);
        EXPECT_EQ(getU32(bank1, block::kModbusTimeout), device.timeoutMs);
        EXPECT_EQ(getU32(bank1, block::kModbusCyclicDelay), device.cyclicDelayMs);
        // The IP address, mask and gateway are four bytes each, compared byte by byte.
        for (std::size_t byte = 0; byte < 4; ++byte) {
            EXPECT_EQ(bank1[block::kIpAddress + byte], device.ip[byte]);
            EXPECT_EQ(bank1[block::kSubnetMask + byte], device.mask[byte]);
            EXPECT_EQ(bank1[block::kGatewayAddress + byte], device.gateway[byte]);
        }

        // The sent rows, in slot order, are the list that the timing check, the probe over the
        // model and the probe over the used table must each reproduce exactly.
        const std::vector<int> sent = rowsOf(configuration.sent);
        const ProjectCheck check = checkConfiguration(loaded);
        EXPECT_EQ(rowsOf(check.timing.rules), sent);
        EXPECT_EQ(rowsOf(probeRules(configuration)), sent);
        // What the editors would run from the same tables, as the window's probe and map do.
        EXPECT_EQ(rowsOf(probeRules(configuration.tables.table(configuration.usedTable()),
                                    configuration.usedTable())),
                  sent);
        // A type the checks accept but the device compiles as function 0 is said too.
        for (const SentRule& rule : configuration.sent)
            if (rule.record.FunctionCode == 0 &&
                isKnownRuleType(rule.table,
                                configuration.tables.table(rule.table)
                                    .at(accessColumnOf(rule.table, access::kType), rule.row))) {
                EXPECT_TRUE(warned(check.problems, Msg::DeviceValueDiffers, rule.row,
                                   kModbusAccessFileName));
            }
        // std::includes assumes both lists ascend. So this checks that each span row is a sent
        // row, and relies on the sent rows coming in ascending order.
        std::vector<int> spanRows = rowsOf(ruleSpans(configuration.sent));
        EXPECT_TRUE(std::includes(sent.begin(), sent.end(), spanRows.begin(), spanRows.end()));

        // A row that reads as enabled to a person but is not run carries the warning.
        const AccessTableKind used = configuration.usedTable();
        const CellTable& table = configuration.tables.table(used);
        const std::set<int> run(sent.begin(), sent.end());
        // Rows count from 1 up to accessRuleCount. Trimming makes " Y" and "Y " read as enabled,
        // while "yes" and an empty cell do not. Each such row missing from the run set must carry
        // NotSentToDevice on its own row.
        for (int row = 1; row <= accessRuleCount(table, used); ++row) {
            const std::string enable = table.at(accessColumnOf(used, access::kEnable), row);
            const std::string trimmed = std::string(trimView(enable));
            if ((trimmed == "Y" || trimmed == "y") && !run.contains(row)) {
                ++withHiddenDifferences;
                EXPECT_TRUE(
                    warned(check.problems, Msg::NotSentToDevice, row, kModbusAccessFileName))
                    << "row " << row;
            }
        }
        // A direction other than "0" or "1", and every default the device reads otherwise.
        const std::string parGen = test::readFile(folder / "ParGen.xml");
        // The direction is cut from the raw file between "<DMX_DMX>" (9 characters, hence the
        // offsets) and the next '<'. " 1" is then neither "0" nor "1", so a warning on row 0 of
        // ParGen.xml is expected. A file without the element is not checked here.
        const std::size_t at = parGen.find("<DMX_DMX>");
        if (at != std::string::npos) {
            const std::string direction = parGen.substr(at + 9, parGen.find('<', at + 9) - at - 9);
            EXPECT_EQ(direction != "0" && direction != "1",
                      warned(check.problems, Msg::DmxDirectionDiffers, 0, kParGenFileName));
        }
        // A default that does not parse, or lies outside 0–255, must warn on its channel numbered
        // from 1. One in range must not warn.
        for (std::size_t channel = 0; channel < configuration.dmx.size(); ++channel) {
            const std::optional<std::int32_t> value =
                parseInteger(configuration.dmx[channel].defaultValue);
            const bool inRange = value && *value >= 0 && *value <= 255;
            EXPECT_EQ(!inRange, warned(check.problems, Msg::DeviceValueDiffers,
                                       static_cast<int>(channel) + 1, kDmxDefaultsFileName))
                << "channel " << channel + 1;
        }
    }
    // The random projects reach the cases above, not only the errors that stop a build.
    EXPECT_GT(built, 100);
    // The thresholds show that the random files reach built projects and hidden differences often
    // enough for the checks in the loop to run.
    EXPECT_GT(withHiddenDifferences, 20);
}

// The checks of a hand-edited file name each difference with its stable code.
TEST(ConfigurationTest, DifferencesAreWarningsOnTheirRowsAndFields)
{
    TempDir folder;
    // "true" and the baud code 12 both differ from what the device gets. The serial and Ethernet
    // elements are absent, so their defaults also show up as differences.
    writeFile(folder / "ParGen.xml", "<Par_Gen><DMX_DMX>true</DMX_DMX>"
                                     "<ModbusM_BAUDRATE>12</ModbusM_BAUDRATE></Par_Gen>");
    writeFile(folder / "DMX_Default_Values.xml",
              "<DMX_Default_Values><Row Default_Value=\"300\" Mnemonic=\"\"/>"
              "</DMX_Default_Values>");
    // The only rule sits in Modbus_Write with Enable " Y", whose leading blank keeps it off the
    // device.
    writeFile(folder / "ModbusM_SetAccess.xml",
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write>"
              "<row Enable=\" Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
              "NPoint=\"1\" PollTime=\"0\" MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" "
              "SwapWord=\"N\" OnChange=\"Y\" OnCMD=\"N\" Mnemonic=\"\"/>"
              "</Modbus_Write></EtherNetIP_to_Modbus>");
    const LoadedConfiguration loaded = loadConfiguration(folder.path());
    const Configuration& configuration = loaded.configuration;
    ASSERT_TRUE(configuration.built());
    // "true" picks the Write table and counts the channels as output.
    EXPECT_EQ(configuration.usedTable(), AccessTableKind::Write);
    EXPECT_TRUE(configuration.sent.empty());
    // The unaccepted baud code 12 reaches the device as 9600.
    EXPECT_EQ(configuration.settings.baudRate, 9600u);
    // 300 reaches the device as 44, which is 300 minus 256.
    EXPECT_EQ(configuration.dmxDefaults[0], 44);

    // Each difference is rendered as its stable code, its attribute and its English description.
    // The list must keep this order: ParGen fields, then DMX defaults, then the access table.
    std::vector<std::string> said;
    for (const Problem& problem : configuration.differences)
        said.push_back(std::string(problemCode(problem.message)) + " " + problem.attribute + " " +
                       describe(problem, builtInTexts()));
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "device_value_differs DMX_DMX ParGen.xml The DMX direction is neither \"0\" nor "
                  "\"1\"; the device takes the Write table and counts the channels as OUT "
                  "(\"true\")",
                  "device_value_differs ModbusM_BAUDRATE ParGen.xml The device gets another value "
                  "than the one shown: \"12\" -> 9600",
                  // Elements the file lacks: the editor shows its defaults, the device gets the
                  // builder's.
                  "device_value_differs ModbusM_SERIAL ParGen.xml The device gets another value "
                  "than the one shown: \"RS232\" -> RS485",
                  "device_value_differs Ethernet_IP3 ParGen.xml The device gets another value "
                  "than the one shown: \"0\" -> 2",
                  "device_value_differs Ethernet_IP4 ParGen.xml The device gets another value "
                  "than the one shown: \"5\" -> 205",
                  "device_value_differs Default_Value DMX_Default_Values.xml row 1: The device "
                  "gets another value than the one shown: \"300\" -> 44",
                  "not_sent_to_device Enable ModbusM_SetAccess.xml, Modbus_Write row 1: The "
                  "device does not run this rule: its Enable is not exactly \"Y\" but \" Y\""}));
}

} // namespace
} // namespace telvan

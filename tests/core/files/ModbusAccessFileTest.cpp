/*
 * Tests how the Modbus access tables are written to and read from the EtherNetIP_to_Modbus file,
 * and how their rows are checked. Each test fills an AccessTables pair of read and write tables
 * through readRule or writeRule. It then writes the tables out, reads a file back into them, or
 * runs the checks and compares worded or structured problems. The fixture loads the default texts
 * so that describe produces the English messages the parameterized cases expect.
 * firstAccessProblem and accessTableProblems rest on the same checks, so first-problem and
 * every-problem results must agree.
 */
#include "files/ModbusAccessFile.h"

#include "Described.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A valid enabled register rule in `row` of the Read table.
void readRule(AccessTables& tables, int row, const std::vector<std::string>& cells)
{
    // Cell i goes to column i + 1 because column 0 of each table holds the row number, not a rule
    // field.
    for (std::size_t column = 0; column < cells.size(); ++column)
        tables.read.set(static_cast<int>(column) + 1, row, cells[column]);
}
void writeRule(AccessTables& tables, int row, const std::vector<std::string>& cells)
{
    for (std::size_t column = 0; column < cells.size(); ++column)
        tables.write.set(static_cast<int>(column) + 1, row, cells[column]);
}

// Passes every Read check: a Holding Register with one point at Position 0, so the blank Bit
// column is not checked and its two bytes fit.
const std::vector<std::string> kGoodRead = {
    "Y", "1", "Holding Register", "0", "1", "1000", "0", "0", "", "", "", "", "m"};
// Passes every Write check with poll time 0, which the Write table allows; here column 10 is
// Position and column 11 the Bit.
const std::vector<std::string> kGoodWrite = {
    "Y", "1", "Holding Register", "0", "1", "0", "", "", "0", "0", "", "", "", "m"};

class AccessFileTest : public ::testing::Test
{
protected:
    AccessFileTest() { LoadDefaultTexts(strings); }
    // What OK says of the tables: their first problem, worded.
    std::optional<std::string> firstMessage() const
    {
        if (const std::optional<Problem> problem = firstAccessProblem(tables))
            return describe(*problem, strings);
        return std::nullopt;
    }
    TempDir dir;
    LangStrings strings;
    // Starts from blankAccessTables, so each test sees 512 empty rows carrying only the defaults
    // shown in BlankTablesWriteTwoEmptySections.
    AccessTables tables = blankAccessTables();
};

TEST_F(AccessFileTest, BlankTablesWriteTwoEmptySections)
{
    ASSERT_TRUE(writeModbusAccessFile(dir / "a.xml", tables));
    EXPECT_EQ(readFile(dir / "a.xml"),
              "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></EtherNetIP_to_Modbus>"
              "<!--SW_VERSION = 1.000-->");
    // Blank tables are not empty: column 0 numbers each row and the Write table's Enable column
    // starts as Y, yet no row is written because each Slave ID is blank.
    EXPECT_EQ(tables.read.at(0, 512), "512");
    EXPECT_EQ(tables.write.at(1, 512), "Y");
    EXPECT_EQ(tables.write.at(2, 512), "");
}

TEST_F(AccessFileTest, SectionsEndAtTheFirstBlankSlaveIdAndKeepDisabledRowsAsTheyAre)
{
    readRule(tables, 1,
             {"Y", "1", "Coil Status", "0", "8", "100", "0", "0", "0", "N", "", "x", "first"});
    readRule(tables, 2, {"N", "999", "junk", "-5", "", "", "", "", "", "", "", "", ""});
    readRule(tables, 3, {"", "3", "", "", "", "", "", "", "", "", "", "", ""});
    readRule(tables, 4, {"Y", " \t", "Coil Status"});
    readRule(tables, 5, {"Y", "5", "Coil Status"});
    ASSERT_TRUE(writeModbusAccessFile(dir / "a.xml", tables));
    // Row 1 is written whole, rows 2 and 3 are written unchecked though disabled or invalid, and
    // row 4's whitespace-only Slave ID ends the section, so row 5 is dropped.
    EXPECT_EQ(readFile(dir / "a.xml"),
              "<EtherNetIP_to_Modbus><Modbus_Read>"
              "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"8\" "
              "PollTime=\"100\" "
              "MaxError=\"0\" Position=\"0\" Bit=\"0\" Swap=\"N\" SwapWord=\"\" Index_Topic=\"x\" "
              "Mnemonic=\"first\"/>"
              "<row Enable=\"N\" Slave_ID=\"999\" Type=\"junk\" Address=\"-5\" NPoint=\"\" "
              "PollTime=\"\" MaxError=\"\" "
              "Position=\"\" Bit=\"\" Swap=\"\" SwapWord=\"\" Index_Topic=\"\" Mnemonic=\"\"/>"
              "<row Enable=\"\" Slave_ID=\"3\" Type=\"\" Address=\"\" NPoint=\"\" PollTime=\"\" "
              "MaxError=\"\" "
              "Position=\"\" Bit=\"\" Swap=\"\" SwapWord=\"\" Index_Topic=\"\" Mnemonic=\"\"/>"
              "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus><!--SW_VERSION = 1.000-->");
}

TEST_F(AccessFileTest, FullTablesRoundTrip)
{
    for (int row = 1; row <= 512; ++row) {
        const std::string n = std::to_string(row);
        readRule(tables, row,
                 {row % 3 ? "Y" : "N", n, "Input Status", n, "16", "100" + n, "3", n, "5",
                  row % 2 ? "Y" : "N", "Y", "", "Read \"rule\" & <" + n + ">"});
        writeRule(tables, row,
                  {"Y", n, "Coil Status", n, "1", "0", "Y", row % 2 ? "N" : "Y", "7", n, "2", "N",
                   "", "Write " + n});
    }
    // 512 full rows in both tables, with quotes, ampersands and angle brackets in Mnemonic, must
    // read back equal and write again to identical bytes.
    ASSERT_TRUE(writeModbusAccessFile(dir / "a.xml", tables));
    AccessTables read = blankAccessTables();
    const AccessFileRead report = readModbusAccessFile(dir / "a.xml", read);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(read.read, tables.read);
    EXPECT_EQ(read.write, tables.write);
    const std::string first = readFile(dir / "a.xml");
    ASSERT_TRUE(writeModbusAccessFile(dir / "b.xml", read));
    EXPECT_EQ(readFile(dir / "b.xml"), first);
}

TEST_F(AccessFileTest, MissingOptionalAttributesTakeTheirDefaults)
{
    writeFile(
        dir / "a.xml",
        "<EtherNetIP_to_Modbus><Modbus_Read><x Slave_ID=\"1\" Type=\"coil status\" Address=\"2\" "
        "NPoint=\"3\" "
        "PollTime=\"4\" MaxError=\"5\" Position=\"6\" Bit=\"\" Index_Topic=\"9\" "
        "Mnemonic=\"\"/></Modbus_Read>"
        "<Modbus_Write><row Enable=\"\" Slave_ID=\"1\" Type=\"A\" Address=\"2\" NPoint=\"3\" "
        "PollTime=\"4\" "
        "OnChange=\"Y\" MaxError=\"5\" Position=\"6\" Bit=\"7\" Mnemonic=\"w\"/></Modbus_Write>"
        "</EtherNetIP_to_Modbus>");
    // The row element's name is ignored; missing optional attributes take defaults, while present
    // ones are kept as written, even when empty or lower case.
    const AccessFileRead report = readModbusAccessFile(dir / "a.xml", tables);
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(tables.read.at(readcol::kEnable, 1), "Y");
    EXPECT_EQ(tables.read.at(readcol::kType, 1), "coil status");
    EXPECT_EQ(tables.read.at(readcol::kStartBit, 1), "");
    // Columns 10 and 11, Swap and SwapWord, default to N when absent.
    EXPECT_EQ(tables.read.at(10, 1), "N");
    EXPECT_EQ(tables.read.at(11, 1), "N");
    EXPECT_EQ(tables.read.at(readcol::kTopic, 1), "9"); // kept, though never shown
    EXPECT_EQ(tables.write.at(writecol::kEnable, 1), "");
    EXPECT_EQ(tables.write.at(8, 1), "N"); // OnCMD
    // The section holds one row, so row 2 stays blank.
    EXPECT_EQ(tables.read.at(readcol::kSlaveId, 2), "");
}

// A hand-edited file may hold the attributes in any order, with names the program does not know
// between them.
TEST_F(AccessFileTest, AttributesAreFoundInAnyOrder)
{
    writeFile(dir / "a.xml",
              "<EtherNetIP_to_Modbus><Modbus_Read><x Mnemonic=\"m\" Note=\"n\" Swap=\"Y\" "
              "Position=\"6\" MaxError=\"5\" PollTime=\"4\" NPoint=\"3\" Address=\"2\" "
              "Type=\"Coil Status\" Slave_ID=\"7\" Enable=\"N\" Bit=\"1\" SwapWord=\"N\" "
              "Index_Topic=\"\"/></Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>");
    // Attributes are looked up by name, so reordering them and adding an unknown Note change
    // nothing.
    const AccessFileRead report = readModbusAccessFile(dir / "a.xml", tables);
    EXPECT_TRUE(report.errors.empty());
    const std::vector<std::string> expected = {"N", "7", "Coil Status", "2", "3", "4", "5",
                                               "6", "1", "Y",           "N", "",  "m"};
    for (std::size_t column = 0; column < expected.size(); ++column)
        EXPECT_EQ(tables.read.at(static_cast<int>(column) + 1, 1), expected[column]) << column;
}

TEST_F(AccessFileTest, UnreadableFilesAreReportedKeepingTheRowsBeforeTheFault)
{
    std::string rows;
    for (int row = 1; row <= 3; ++row)
        rows += "<row Enable=\"Y\" Slave_ID=\"" + std::to_string(row) +
                "\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" "
                "Position=\"0\" "
                "Bit=\"0\" Mnemonic=\"\"/>";
    writeFile(dir / "a.xml", "<EtherNetIP_to_Modbus><Modbus_Read>" + rows +
                                 "<row Slave_ID=\"4\" Type=\"x\"/>" + rows +
                                 "</Modbus_Read></EtherNetIP_to_Modbus>");
    const AccessFileRead report = readModbusAccessFile(dir / "a.xml", tables);
    // Row 4 lacks Address, a required attribute, and the error names the file, section, 1-based
    // row and attribute; the absent Modbus_Write section adds a second error.
    EXPECT_EQ(
        test::described(report.errors),
        (std::vector<std::string>{"a.xml, Modbus_Read row 4: the attribute is missing: Address",
                                  "a.xml has no section Modbus_Write"}));
    // Row 3 keeps Slave ID 3, so the rows before the fault stay loaded; rows 4 and 5 have blank
    // Slave IDs, so neither the faulty row nor those after it were loaded.
    EXPECT_EQ(tables.read.at(readcol::kSlaveId, 3), "3");
    EXPECT_EQ(tables.read.at(readcol::kSlaveId, 4), "");
    EXPECT_EQ(tables.read.at(readcol::kEnable, 4), "Y");
    EXPECT_EQ(tables.read.at(readcol::kSlaveId, 5), "");

    AccessTables fresh = blankAccessTables();
    writeFile(dir / "a.xml", "<EtherNetIP_to_Modbus><Modbus_Read>");
    const AccessFileRead broken = readModbusAccessFile(dir / "a.xml", fresh);
    // An unclosed root yields Malformed with exactly one error, not one per missing section.
    EXPECT_EQ(broken.status, FileRead::Malformed);
    EXPECT_EQ(broken.errors.size(), 1u);
    // A comment before the root once hid both sections.
    writeFile(
        dir / "a.xml",
        "<!--before--><EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></EtherNetIP_to_Modbus>");
    // A comment before the root must not stop the sections from being found.
    EXPECT_EQ(readModbusAccessFile(dir / "a.xml", fresh).errors.size(), 0u);
}

TEST_F(AccessFileTest, SectionsBeyond512RowsAreCutWithAWarning)
{
    std::string rows;
    for (int row = 1; row <= 600; ++row)
        rows += "<row Slave_ID=\"" + std::to_string(row) +
                "\" Type=\"A\" Address=\"0\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" "
                "Position=\"0\" Bit=\"\" "
                "Mnemonic=\"\" OnChange=\"\"/>";
    writeFile(dir / "a.xml", "<EtherNetIP_to_Modbus><Modbus_Read>" + rows +
                                 "</Modbus_Read><Modbus_Write>" + rows +
                                 "</Modbus_Write></EtherNetIP_to_Modbus>");
    // 600 rows per section: each section is cut to 512 with one warning per section and no error,
    // and each warning names the file and the section.
    const AccessFileRead report = readModbusAccessFile(dir / "a.xml", tables);
    EXPECT_TRUE(report.errors.empty());
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_TRUE(test::described(report.warnings)[0].starts_with("a.xml, Modbus_Read: "));
    EXPECT_EQ(tables.read.at(readcol::kSlaveId, 512), "512");
    EXPECT_EQ(tables.write.at(writecol::kSlaveId, 512), "512");
}

TEST_F(AccessFileTest, DirectionFromParGen)
{
    // A missing ParGen.xml counts as output.
    EXPECT_FALSE(dmxDirectionIsInput(dir / "ParGen.xml"));
    // Only the exact text 1 means output: 0, and 1 with a leading space, mean input, while a
    // missing element or an unclosed root means output.
    const std::pair<const char*, bool> cases[] = {
        {"<Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen>", true},
        {"<Par_Gen><DMX_DMX>1</DMX_DMX></Par_Gen>", false},
        {"<Par_Gen><DMX_DMX> 1</DMX_DMX></Par_Gen>", true},
        {"<Par_Gen><Other/></Par_Gen>", false},
        {"<Par_Gen><DMX_DMX>0</DMX_DMX>", false}};
    for (const auto& [file, input] : cases) {
        writeFile(dir / "ParGen.xml", file);
        EXPECT_EQ(dmxDirectionIsInput(dir / "ParGen.xml"), input) << file;
    }
}

// One parameterized check: name becomes the test name, write picks the Write table, cells fill row
// 1 from column 1, and message is the expected first worded problem.
struct CheckCase
{
    const char* name;
    bool write;
    std::vector<std::string> cells;
    const char* message; // nullptr: passes
};

class AccessCheckTest : public AccessFileTest, public ::testing::WithParamInterface<CheckCase>
{};

TEST_P(AccessCheckTest, ReportsTheFirstFailedCheckInFull)
{
    if (GetParam().write)
        writeRule(tables, 1, GetParam().cells);
    else
        readRule(tables, 1, GetParam().cells);
    // Only row 1 is filled, so the first problem, if any, comes from it.
    const std::optional<std::string> failed = firstMessage();
    if (GetParam().message)
        EXPECT_EQ(failed, GetParam().message);
    else
        EXPECT_EQ(failed, std::nullopt);
}

// Copies kGoodRead and overrides cells by 1-based column number, so {2, "300"} changes the Slave
// ID.
std::vector<std::string> readCells(std::initializer_list<std::pair<int, const char*>> changes)
{
    std::vector<std::string> cells = kGoodRead;
    for (const auto& [column, text] : changes)
        cells[static_cast<std::size_t>(column - 1)] = text;
    return cells;
}
// Same as readCells, for kGoodWrite; after PollTime the write columns differ from the read ones.
std::vector<std::string> writeCells(std::initializer_list<std::pair<int, const char*>> changes)
{
    std::vector<std::string> cells = kGoodWrite;
    for (const auto& [column, text] : changes)
        cells[static_cast<std::size_t>(column - 1)] = text;
    return cells;
}

// Limits these cases trace: disabled rows are skipped and Enable and Type are trimmed, with Type
// matched regardless of case. NPoint allows 125 for registers and 2000 for bit types on Read, and
// 123 and 1968 on Write. Bit must be 0 to 7 and is checked only for bit types, and Position ends
// at 1499. For the byte count, one register at 1499 needs bytes 1499 and 1500, which is too many.
// Eight bits from bit 0 fit byte 1499 but spill over from bit 7. Two write registers at 1497 reach
// byte 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessCheckTest,
    ::testing::Values(
        CheckCase{"ReadGood", false, readCells({}), nullptr},
        CheckCase{"WriteGood", true, writeCells({}), nullptr},
        CheckCase{"ReadSlave300", false, readCells({{2, "300"}}),
                  "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247"},
        CheckCase{"ReadDisabledIsSkipped", false, readCells({{1, "N"}, {2, "300"}}), nullptr},
        CheckCase{"ReadEnableTrimmed", false, readCells({{1, " Y "}, {2, "0"}}),
                  "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247"},
        CheckCase{"ReadTypeEmpty", false, readCells({{3, ""}}),
                  "Error row 1!! [Modbus Read] Type must be Coil Status or Input Status or Holding "
                  "Register or "
                  "Input Register"},
        CheckCase{"ReadTypeBlanks", false, readCells({{3, "  "}}),
                  "Error row 1!! [Modbus Read] Type must be Coil Status or Input Status or Holding "
                  "Register or Input Register"},
        CheckCase{"ReadTypeUnknown", false, readCells({{3, "Holding Reg"}}),
                  "Error row 1!! [Modbus Read] Type must be Coil Status or Input Status or Holding "
                  "Register or Input Register"},
        CheckCase{"ReadStartBit8", false, readCells({{3, "Coil Status"}, {9, "8"}}),
                  "Error row 1!! [Modbus Read] Bit must be between 0 and 7"},
        CheckCase{"ReadStartBitMinus1", false, readCells({{3, "Input Status"}, {9, "-1"}}),
                  "Error row 1!! [Modbus Read] Bit must be between 0 and 7"},
        CheckCase{"ReadRegisterIgnoresStartBit", false, readCells({{9, "9"}}), nullptr},
        CheckCase{"ReadAddress65536", false, readCells({{4, "65536"}}),
                  "Error row 1!! [Modbus Read] Address must be between 0 and 65535"},
        CheckCase{"ReadNPoint125", false, readCells({{5, "125"}}), nullptr},
        CheckCase{"ReadNPoint126", false, readCells({{5, "126"}}),
                  "Error row 1!! [Modbus Read] NPoint must be between 1 and 125"},
        CheckCase{"ReadCoil2000", false, readCells({{3, "Coil Status"}, {5, "2000"}, {9, "0"}}),
                  nullptr},
        CheckCase{"ReadLowerCaseCoil2001", false,
                  readCells({{3, " coil status"}, {5, "2001"}, {9, "0"}}),
                  "Error row 1!! [Modbus Read] NPoint must be between 1 and 2000"},
        CheckCase{"ReadPollTime0", false, readCells({{6, "0"}}),
                  "Error row 1!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        CheckCase{"ReadMaxErrorEmpty", false, readCells({{7, ""}}),
                  "Error row 1!! [Modbus Read] Max Error must be between 0 and 100000000"},
        CheckCase{"ReadPosition1500", false, readCells({{8, "1500"}}),
                  "Error row 1!! [Modbus Read] Position must be between 0 and 1499"},
        CheckCase{"ReadBitRowBlankStartBit", false, readCells({{3, "Input Status"}, {9, " "}}),
                  "Error row 1!! [Modbus Read] Bit must be between 0 and 7"},
        CheckCase{"ReadRegisterLastByte", false, readCells({{8, "1499"}}),
                  "Error row 1!! [Modbus Read] Too many bytes to save starting from the Position "
                  "indicate"},
        CheckCase{"ReadBitsFit", false,
                  readCells({{3, "Coil Status"}, {5, "8"}, {8, "1499"}, {9, "0"}}), nullptr},
        CheckCase{"ReadBitsStartBit7", false,
                  readCells({{3, "Coil Status"}, {5, "8"}, {8, "1499"}, {9, "7"}}),
                  "Error row 1!! [Modbus Read] Too many bytes to save starting from the Position "
                  "indicate"},
        CheckCase{"WriteNPoint123", true, writeCells({{5, "123"}, {10, "0"}}), nullptr},
        CheckCase{"WriteNPoint124", true, writeCells({{5, "124"}}),
                  "Error row 1!! [Modbus Write] NPoint must be between 1 and 123"},
        CheckCase{"WriteCoil1968", true, writeCells({{3, "Coil Status"}, {5, "1968"}, {11, "0"}}),
                  nullptr},
        CheckCase{"WriteCoil1969", true, writeCells({{3, "Coil Status"}, {5, "1969"}, {11, "0"}}),
                  "Error row 1!! [Modbus Write] NPoint must be between 1 and 1968"},
        CheckCase{"WriteInputStatusIsNoWriteType", true,
                  writeCells({{3, "Input Status"}, {5, "124"}}),
                  "Error row 1!! [Modbus Write] Type must be Coil Status or Holding Register"},
        CheckCase{"WriteCoilAsTypedBySomeone", true, writeCells({{3, "Coil"}}),
                  "Error row 1!! [Modbus Write] Type must be Coil Status or Holding Register"},
        CheckCase{"WritePollTime0Passes", true, writeCells({{6, "0"}}), nullptr},
        CheckCase{"WriteBitRowBlankStartBit", true, writeCells({{3, "COIL STATUS"}}),
                  "Error row 1!! [Modbus Write] Bit must be between 0 and 7"},
        CheckCase{"WriteLastByte", true, writeCells({{5, "2"}, {10, "1497"}}),
                  "Error row 1!! [Modbus Write] Too many bytes to read starting from the Position "
                  "indicate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessFileTest, ReadTableIsCheckedFirstAndABlankSlaveIdEndsATable)
{
    readRule(tables, 1, kGoodRead);
    readRule(tables, 2, readCells({{2, ""}}));
    readRule(tables, 3, readCells({{2, "300"}}));
    writeRule(tables, 1, writeCells({{2, "0"}}));
    // Row 2's blank Slave ID ends the Read table, so row 3's bad slave is never checked and the
    // Write table's error comes out.
    EXPECT_EQ(firstMessage(), "Error row 1!! [Modbus Write] Slave ID must be between 1 and 247");
    readRule(tables, 2, readCells({{4, "x"}}));
    // Once row 2 has a Slave ID again, its bad Address is reported ahead of anything in the Write
    // table.
    EXPECT_EQ(firstMessage(), "Error row 2!! [Modbus Read] Address must be between 0 and 65535");
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// "Every problem" and "the first problem" come from the same checks.
TEST_F(AccessFileTest, EveryProblemOfEveryRowInTableRowAndCheckOrder)
{
    // Row 1: slave, NPoint and poll time wrong; row 3: the position; the Write table: type.
    readRule(tables, 1, {"Y", "0", "Holding Register", "0", "500", "0", "0", "0"});
    readRule(tables, 2, kGoodRead);
    readRule(tables, 3, {"Y", "1", "Holding Register", "0", "1", "1000", "0", "1500"});
    writeRule(tables, 1, {"Y", "1", "", "0", "1", "0", "", "", "0", "0"});
    const std::vector<Problem> every = accessTableProblems(tables, false);
    const auto problem = [](Msg message, const char* section, int row, const char* attribute,
                            std::string value = {}) {
        return Problem{.message = message,
                       .section = section,
                       .row = row,
                       .attribute = attribute,
                       .value = std::move(value)};
    };
    // For a Holding Register, NPoint 500 carries the limit 125 as its value and Position 1500
    // carries 1499, while the Slave ID and PollTime problems carry none; row 1 gets no byte count
    // problem because its NPoint is invalid.
    EXPECT_EQ(every, (std::vector<Problem>{
                         problem(Msg::AccessReadSlaveId, "Modbus_Read", 1, "Slave_ID"),
                         problem(Msg::AccessReadNPoint, "Modbus_Read", 1, "NPoint", "125"),
                         problem(Msg::AccessReadPollTime, "Modbus_Read", 1, "PollTime"),
                         problem(Msg::AccessReadPosition, "Modbus_Read", 3, "Position", "1499"),
                         problem(Msg::AccessWriteType, "Modbus_Write", 1, "Type"),
                     }));
    // true stops at the first problem, the same one firstAccessProblem returns.
    EXPECT_EQ(accessTableProblems(tables, true), std::vector<Problem>{every.front()});
    EXPECT_EQ(firstAccessProblem(tables), every.front());
}

// The byte count check stands on a valid Position and NPoint; without them it says nothing.
TEST_F(AccessFileTest, TheByteCountIsCheckedOnlyOnValidInputs)
{
    readRule(tables, 1, {"Y", "1", "Holding Register", "0", "100", "1000", "0", "1400"});
    // 100 registers from Position 1400 take 200 bytes, from 1400 to 1599, and the value shows that
    // span joined by an en dash.
    EXPECT_EQ(accessTableProblems(tables, false),
              (std::vector<Problem>{{.message = Msg::AccessReadTooManyBytes,
                                     .section = "Modbus_Read",
                                     .row = 1,
                                     .attribute = "Position",
                                     .value = "1400\u20131599"}}));
    readRule(tables, 1, {"Y", "1", "Holding Register", "0", "x", "1000", "0", "1400"});
    const std::vector<Problem> invalid = accessTableProblems(tables, false);
    ASSERT_EQ(invalid.size(), 1u);
    // The same Position 1400 raises no byte count problem once NPoint is not a number; only the
    // NPoint problem is left.
    EXPECT_EQ(invalid[0].message, Msg::AccessReadNPoint);
}

} // namespace
} // namespace telvan

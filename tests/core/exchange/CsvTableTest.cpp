/*
 * Tests the import and export of tables as CSV: access rule tables and DMX defaults written out
 * and read back, files as spreadsheets write them, lines refused one by one, whole files refused,
 * and the tab-separated form the clipboard uses. parseTableCsv turns text into a CsvImport of
 * rows, refused lines, unknown columns and an optional failure, and the table builders turn that
 * import back into cells. A round trip is judged by the saved XML file, compared byte for byte.
 */
#include "exchange/CsvTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace telvan {
namespace {

// Why the whole file was refused, as the user reads it; empty when it was not.
std::string failureText(const CsvImport& import)
{
    // Uses the built-in texts, so the expected messages below are the default wording.
    return import.failure ? describe(*import.failure, builtInTexts()) : std::string();
}

using test::readFile;
using test::TempDir;

// Cells that a hand-made CSV writer or reader would get wrong.
const std::vector<std::string> kHostileTexts = {"plain",       "comma, inside",
                                                "semi;colon",  "\"quoted\"",
                                                "line\nbreak", "crlf\r\nbreak",
                                                "  blanks  ",  "\u00E9t\u00E9 \u20AC",
                                                "tab\there",   "",
                                                "\"",          ",;\"\n",
                                                "trailing,"};

// A full table: every rule with every column set, hostile texts in the free ones.
CellTable fullReadTable()
{
    // Each cell gets a hostile text chosen by row plus column and then its row number, so
    // neighbouring cells differ. For example, row 1, column 2 takes entry 3 and becomes the quoted
    // word followed by 1.
    CellTable table = blankAccessTable(AccessTableKind::Read);
    const std::vector<std::string> columns = csvColumns(CsvTableKind::Read);
    for (int row = 1; row <= kAccessRuleRows; ++row)
        for (const std::string& attribute : columns) {
            const int column = accessColumnOf(AccessTableKind::Read, attribute.c_str());
            std::string text =
                kHostileTexts[static_cast<std::size_t>(row + column) % kHostileTexts.size()] +
                std::to_string(row);
            // Row 1 gives 2 and row 247 gives 1, so the id stays within 1 to 247 and carries a
            // leading blank.
            if (attribute == access::kSlaveId)
                text = " " + std::to_string(row % 247 + 1); // never blank: it ends the table
            table.set(column, row, text);
        }
    return table;
}

TEST(CsvTableTest, AFullTableComesBackByteForByteInTheSavedFile)
{
    TempDir dir;
    AccessTables tables = blankAccessTables();
    tables.read = fullReadTable();
    // The table is saved both before and after the CSV trip; equal files mean every cell, hostile
    // or not, survived export and import.
    ASSERT_TRUE(writeModbusAccessFile(dir / "before.xml", tables));

    const std::string csv = exportAccessCsv(tables.read, AccessTableKind::Read);
    const CsvImport import = parseTableCsv(csv, CsvTableKind::Read, kAccessRuleRows);
    ASSERT_TRUE(import.usable()) << failureText(import);
    EXPECT_EQ(import.rows.size(), static_cast<std::size_t>(kAccessRuleRows));
    AccessTables again = blankAccessTables();
    again.read = accessTableFromCsv(import, AccessTableKind::Read);
    ASSERT_TRUE(writeModbusAccessFile(dir / "after.xml", again));
    EXPECT_EQ(readFile(dir / "after.xml"), readFile(dir / "before.xml"));
}

TEST(CsvTableTest, DmxDefaultsComeBackAsTheyWere)
{
    std::vector<DmxChannelRow> rows(24);
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = {std::to_string(row * 10), kHostileTexts[row % kHostileTexts.size()]};
    const CsvImport import = parseTableCsv(exportDmxCsv(rows), CsvTableKind::Dmx, 24);
    ASSERT_TRUE(import.usable()) << failureText(import);
    // The old rows passed in are all replaced, since the CSV covers all 24 of them.
    EXPECT_EQ(dmxRowsFromCsv(import, std::vector<DmxChannelRow>(24, {"9", "old"})), rows);
}

struct SpreadsheetCase
{
    const char* name;
    std::string bytes;
    std::vector<std::vector<std::string>> rows; // Default_Value and Mnemonic of each row
    char separator;
};

class SpreadsheetTest : public ::testing::TestWithParam<SpreadsheetCase>
{};

TEST_P(SpreadsheetTest, ReadsWhatSpreadsheetsWrite)
{
    // The DMX table takes up to 512 rows; each case checks the rows read and the separator found
    // in the header.
    const CsvImport import = parseTableCsv(GetParam().bytes, CsvTableKind::Dmx, 512);
    ASSERT_TRUE(import.usable()) << failureText(import);
    EXPECT_EQ(import.rows, GetParam().rows);
    EXPECT_EQ(import.separator, GetParam().separator);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpreadsheetTest,
    ::testing::Values(
        SpreadsheetCase{"CommaLf",
                        "Default_Value,Mnemonic\n1,a\n2,\"b, c\"\n",
                        {{"1", "a"}, {"2", "b, c"}},
                        ','},
        SpreadsheetCase{"SemicolonCrLf",
                        "Default_Value;Mnemonic\r\n1;a,b\r\n2;\"c;d\"\r\n",
                        {{"1", "a,b"}, {"2", "c;d"}},
                        ';'},
        SpreadsheetCase{"ByteOrderMark",
                        "\xEF\xBB\xBF"
                        "Default_Value,Mnemonic\n3,\xC3\xA9\n",
                        {{"3", "\u00E9"}},
                        ','},
        SpreadsheetCase{"Windows1252",
                        "Default_Value;Mnemonic\r\n4;caf\xE9 \x80\r\n",
                        {{"4", "caf\u00E9 \u20AC"}},
                        ';'},
        SpreadsheetCase{
            "ColumnsInAnyOrderAnyCase", "MNEMONIC,default_value\nx,5\n", {{"5", "x"}}, ','},
        SpreadsheetCase{
            "AMissingColumnTakesTheNewRowValue", "Mnemonic\nonly\n", {{"0", "only"}}, ','},
        SpreadsheetCase{"QuotesAndLineBreaksInside",
                        "Default_Value,Mnemonic\n6,\"say \"\"hi\"\"\nnext line\"\n",
                        {{"6", "say \"hi\"\nnext line"}},
                        ','}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvTableTest, RefusedLinesAreNamedAndUnknownColumnsReported)
{
    const CsvImport import = parseTableCsv("Default_Value,Mnemonic,Colour\n"
                                           "1,\"two\nlines\",red\n"
                                           "2,short\n"
                                           "3,ok,blue\n",
                                           CsvTableKind::Dmx, 512);
    EXPECT_EQ(import.unknownColumns, std::vector<std::string>{"Colour"});
    ASSERT_EQ(import.refused.size(), 1u);
    EXPECT_EQ(import.refused[0].line, 4);
    EXPECT_EQ(import.refused[0].value, "2");
    EXPECT_EQ(refusalReason(import.refused[0], builtInTexts()),
              "fields in this line and in the header: 2 / 3");
    EXPECT_EQ(import.rows,
              (std::vector<std::vector<std::string>>{{"1", "two\nlines"}, {"3", "ok"}}));
    // With a refused line the import is not usable, even though the good rows are still kept.
    EXPECT_FALSE(import.usable());
}

// A word picked from a list is written as the list writes it, whatever its case or blanks; a
// word the list does not offer, and a number, stay as typed.
TEST(CsvTableTest, ListWordsAreSpelledAsTheTableSpellsThem)
{
    const CsvImport import = parseTableCsv("Slave_ID,Type,Float_Conv,Endian,Mnemonic,Position\n"
                                           "1,HOLDING REGISTER,y,big,HOLDING REGISTER,07\n"
                                           "2, input status ,N,Little,x,8\n"
                                           "3,Holding Registers,yes,,y,9\n",
                                           CsvTableKind::Read, 512);
    // Finds the index of a named attribute among the Read table's CSV columns, used to pick cells
    // out of each imported row.
    const auto column = [](const char* name) {
        const std::vector<std::string> columns = csvColumns(CsvTableKind::Read);
        return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                        columns.begin());
    };
    // Type, Float_Conv and Endian are list columns. HOLDING REGISTER and input status take the
    // list's spelling, and y and big are upper-cased, while Holding Registers and yes, which the
    // list does not offer, stay as typed. Mnemonic stays free text even when it reads like a list
    // word, and Position keeps its leading zero.
    const std::vector<std::vector<std::string>> expected = {
        {"Holding Register", "Y", "BIG", "HOLDING REGISTER", "07"},
        {"Input Status", "N", "LITTLE", "x", "8"},
        {"Holding Registers", "yes", "", "y", "9"}};
    ASSERT_EQ(import.rows.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row) {
        const std::vector<std::string>& cells = import.rows[row];
        EXPECT_EQ((std::vector<std::string>{
                      cells[column(access::kType)], cells[column(access::kFloatConv)],
                      cells[column(access::kEndian)], cells[column(access::kMnemonic)],
                      cells[column(access::kPosition)]}),
                  expected[row])
            << "row " << row + 1;
    }
}

TEST(CsvTableTest, TooManyRowsOrNoCsvEndTheImport)
{
    EXPECT_EQ(failureText(parseTableCsv("Default_Value\n1\n2\n3\n", CsvTableKind::Dmx, 2)),
              "more rows than the table holds: 2");
    EXPECT_EQ(failureText(parseTableCsv("Default_Value\n\"open\n", CsvTableKind::Dmx, 2)),
              "a quote is out of place or never closed, line 3");
    EXPECT_EQ(failureText(parseTableCsv("", CsvTableKind::Dmx, 2)), "the file has no header line");
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST(TabSeparatedTest, CellsComeBackAsTheyWere)
{
    const std::vector<std::vector<std::string>> rows = {
        {"1", "Holding Register", "two\nlines"}, {"", "tab\there", "\"quoted\""}, {" x ", "", ""}};
    // Tabs, line breaks and quotes inside cells survive the trip, and CR LF line ends from a
    // spreadsheet are read as plain line ends.
    EXPECT_EQ(fromTabSeparated(toTabSeparated(rows)), rows);
    // What a spreadsheet puts on the clipboard, CR LF at the ends of lines.
    EXPECT_EQ(fromTabSeparated("1\t2\r\n3\t4\r\n"),
              (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));
}

} // namespace
} // namespace telvan

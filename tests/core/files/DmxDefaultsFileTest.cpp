/*
 * Exercises the DMX defaults reader and writer against files in a temporary directory. The channel
 * count read from ParGen.xml decides how many rows readDmxDefaultsFile returns.
 * writeDmxDefaultsFile must reproduce the exact layout that rowsFile builds. The row checks report
 * 1-based row numbers. Reading goes by position, so each child of the root fills one channel
 * whatever its name, and a comment node takes a place too.
 */
#include "files/DmxDefaultsFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Builds the byte-exact text the writer emits for count rows, so it serves both as input and as
// the expected output of a write; row 256 wraps to value 0 through row % 256.
std::string rowsFile(int count)
{
    std::string file = "<DMX_Default_Values>";
    for (int row = 1; row <= count; ++row)
        file += "<Row Default_Value=\"" + std::to_string(row % 256) + "\" Mnemonic=\"ch" +
                std::to_string(row) + "\"/>";
    return file + "</DMX_Default_Values><!--SW_VERSION = 1.000-->";
}

TEST(DmxDefaultsFileTest, ChannelCountComesFromParGenWithinOneTo512)
{
    TempDir dir;
    EXPECT_EQ(readDmxChannelCount(dir / "ParGen.xml").channels, 512);
    // Only values from 1 to 512 are kept; zero, too large, negative, non-numeric and empty text
    // all fall back to 512, as does a missing file or a missing element.
    const std::pair<const char*, int> cases[] = {{"24", 24},  {"1", 1},     {"512", 512},
                                                 {"0", 512},  {"513", 512}, {"100000", 512},
                                                 {"-5", 512}, {"abc", 512}, {"", 512}};
    for (const auto& [text, expected] : cases) {
        writeFile(dir / "ParGen.xml", std::string("<Par_Gen><DMX_Num_Channels>") + text +
                                          "</DMX_Num_Channels></Par_Gen>");
        EXPECT_EQ(readDmxChannelCount(dir / "ParGen.xml").channels, expected) << text;
    }
    writeFile(dir / "ParGen.xml", "<Par_Gen><DMX_DMX>1</DMX_DMX></Par_Gen>");
    EXPECT_EQ(readDmxChannelCount(dir / "ParGen.xml").channels, 512);
    writeFile(dir / "ParGen.xml", "<Par_Gen>");
    // An unclosed root is reported through the parGen read status, not hidden behind the fallback
    // count.
    EXPECT_EQ(readDmxChannelCount(dir / "ParGen.xml").parGen.status, FileRead::Malformed);
}

TEST(DmxDefaultsFileTest, ReadsByPositionWithPerAttributeFallbacks)
{
    TempDir dir;
    writeFile(dir / "d.xml", "<Anything><Row Default_Value=\"007\" Mnemonic=\"a\"/>"
                             "<Other Mnemonic=\"no value\"/><!--a comment takes a place-->"
                             "<Row Default_Value=\"\" /></Anything>");
    const DmxDefaultsRead read = readDmxDefaultsFile(dir / "d.xml", 6);
    EXPECT_EQ(read.status, FileRead::Read);
    // Trace: Row keeps "007" as text, Other gets "0" for its missing Default_Value, the comment
    // fills a slot with both fallbacks, the empty Default_Value stays empty, and the last two
    // channels past the file's end are padded.
    EXPECT_EQ(read.rows,
              (std::vector<DmxChannelRow>{
                  {"007", "a"}, {"0", "no value"}, {"0", ""}, {"", ""}, {"0", ""}, {"0", ""}}));
}

TEST(DmxDefaultsFileTest, FileLongerThanTheChannelCountIsCut)
{
    TempDir dir;
    writeFile(dir / "d.xml", rowsFile(512));
    const DmxDefaultsRead read = readDmxDefaultsFile(dir / "d.xml", 24);
    ASSERT_EQ(read.rows.size(), 24u);
    EXPECT_EQ(read.rows[23], (DmxChannelRow{"24", "ch24"}));
    ASSERT_TRUE(writeDmxDefaultsFile(dir / "d.xml", read.rows));
    // Writing the cut rows gives exactly the 24-row file, so no channel past the count survives
    // the round trip.
    EXPECT_EQ(readFile(dir / "d.xml"), rowsFile(24));
}

TEST(DmxDefaultsFileTest, WritesOneRowPerChannelWithBothAttributes)
{
    TempDir dir;
    const std::vector<DmxChannelRow> rows = {{"0", ""}, {"255", "Dimmer \"A\" & <B>"}};
    ASSERT_TRUE(writeDmxDefaultsFile(dir / "d.xml", rows));
    // Quotes, ampersands and less-than signs in Mnemonic are escaped, while the greater-than sign
    // is written as is.
    EXPECT_EQ(readFile(dir / "d.xml"),
              "<DMX_Default_Values><Row Default_Value=\"0\" Mnemonic=\"\"/>"
              "<Row Default_Value=\"255\" Mnemonic=\"Dimmer &quot;A&quot; &amp; &lt;B>\"/>"
              "</DMX_Default_Values><!--SW_VERSION = 1.000-->");
    EXPECT_EQ(readDmxDefaultsFile(dir / "d.xml", 2).rows, rows);
}

TEST(DmxDefaultsFileTest, MissingAndMalformedFilesGiveZeros)
{
    TempDir dir;
    EXPECT_EQ(readDmxDefaultsFile(dir / "d.xml", 3).rows, std::vector<DmxChannelRow>(3));
    writeFile(dir / "d.xml", "<DMX_Default_Values><Row");
    const DmxDefaultsRead broken = readDmxDefaultsFile(dir / "d.xml", 3);
    EXPECT_EQ(broken.status, FileRead::Malformed);
    // A truncated file still yields one default row per channel alongside the Malformed status.
    EXPECT_EQ(broken.rows, std::vector<DmxChannelRow>(3));
}

TEST(DmxDefaultsFileTest, CheckReportsTheFirstBadRow)
{
    std::vector<DmxChannelRow> rows(10);
    rows[0].defaultValue = "255";
    EXPECT_EQ(firstInvalidDmxRow(rows), std::nullopt);
    for (const char* bad : {"256", "-1", "x", "", "1.0"}) {
        rows[6].defaultValue = bad;
        rows[8].defaultValue = "999";
        // Index 6 is row 7 in 1-based numbering; index 8 also holds a bad value, but only the
        // first failing row is returned.
        EXPECT_EQ(firstInvalidDmxRow(rows)->row, 7) << bad;
    }
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

TEST(DmxRowProblemsTest, EveryBadRowWithItsNumber)
{
    std::vector<DmxChannelRow> rows(5);
    rows[1].defaultValue = "256";
    rows[3].defaultValue = "";
    const std::vector<Problem> every = dmxRowProblems(rows, false);
    ASSERT_EQ(every.size(), 2u);
    EXPECT_EQ(
        every[0],
        (Problem{.message = Msg::DmxDefaultValueRange, .row = 2, .attribute = "Default_Value"}));
    EXPECT_EQ(every[1].row, 4);
    // Passing true stops after the first problem, which equals the head of the full list.
    EXPECT_EQ(dmxRowProblems(rows, true), std::vector<Problem>{every[0]});
}

} // namespace
} // namespace telvan

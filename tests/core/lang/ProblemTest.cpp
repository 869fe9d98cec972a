// The one table of cases that pins how a problem reads; every other test compares values.
#include "lang/Problem.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

// One way a problem reads. name becomes the test's suffix, problem sets only the fields that its
// shape uses, and text is the exact sentence that describe must give.
struct DescribeCase
{
    const char* name;
    Problem problem;
    const char* text;
};

// Each case gets its own fixture, so the defaults are loaded fresh and describe always reads the
// English table.
class DescribeTest : public ::testing::TestWithParam<DescribeCase>
{
protected:
    DescribeTest() { LoadDefaultTexts(strings); }
    LangStrings strings;
};

TEST_P(DescribeTest, ReadsAsTheUserSeesIt)
{
    // The whole sentence is compared, so a change of wording, order or punctuation in any shape
    // fails here and nowhere else.
    EXPECT_EQ(describe(GetParam().problem, strings), GetParam().text);
}

// The cases go from a whole file, to a file with a name, to a file with a section, to a file,
// section and row. Then come the device-worded row and field messages, and last the message for
// unwritten images. In AccessRowWithBound the value 125 appears in the text as the upper bound. In
// FileSectionAndRow the attribute and the value are both "Type", yet the word appears once.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DescribeTest,
    ::testing::Values(
        DescribeCase{"WholeFile",
                     {.message = Msg::FileNotWellFormed,
                      .file = "ParGen.xml",
                      .value = "line 1, column 2: no element found"},
                     "ParGen.xml is not well-formed XML: line 1, column 2: no element found"},
        DescribeCase{"FileAndName",
                     {.message = Msg::BuildNoSection,
                      .file = "ModbusM_SetAccess.xml",
                      .value = "Modbus_Read"},
                     "ModbusM_SetAccess.xml has no section Modbus_Read"},
        DescribeCase{"FileAndSection",
                     {.message = Msg::BuildTooManyRules,
                      .file = "ModbusM_SetAccess.xml",
                      .section = "Modbus_Write",
                      .value = "1024"},
                     "ModbusM_SetAccess.xml, Modbus_Write: enables more rules than the device "
                     "holds: 1024"},
        DescribeCase{"FileSectionAndRow",
                     {.message = Msg::BuildAttributeMissing,
                      .file = "ModbusM_SetAccess.xml",
                      .section = "Modbus_Read",
                      .row = 2,
                      .attribute = "Type",
                      .value = "Type"},
                     "ModbusM_SetAccess.xml, Modbus_Read row 2: the attribute is missing: Type"},
        DescribeCase{"AccessRowWithBound",
                     {.message = Msg::AccessReadNPoint,
                      .section = "Modbus_Read",
                      .row = 7,
                      .attribute = "NPoint",
                      .value = "125"},
                     "Error row 7!! [Modbus Read] NPoint must be between 1 and 125"},
        DescribeCase{"DmxRow",
                     {.message = Msg::DmxDefaultValueRange, .row = 3},
                     "Error row 3!! Default Value must be between 0 and 255"},
        DescribeCase{"Field",
                     {.message = Msg::ParGenTimeoutRange, .attribute = "ModbusM_TIMEOUT"},
                     "Error Modbus Master!! TimeOut must be between 0 and 100000ms"},
        DescribeCase{"ImagesNotWritten",
                     {.message = Msg::ImagesNotWritten, .value = "/p/bin: Input/output error"},
                     "The device images could not be written; the images in bin are unchanged. "
                     "/p/bin: Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// This program's own texts are entries of the table: a language file translates them too.
TEST(ProblemTest, AddedTextsFollowTheLanguage)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    std::string version;
    // Lines are trimmed, so the pilcrow quotes keep the blank after "fehlt:". Entry 1173 has no
    // trailing blank, which is why the row number follows "Zeile" directly.
    ApplyLanguageText("STR1170 = \xC2\xB6"
                      "das Attribut fehlt: \xC2\xB6\nSTR1173 = Zeile\n",
                      strings, version);
    // The sentence takes its words from entries 1170 and 1173, so the translated texts replace the
    // English ones. The file, section, row and value still come from the problem.
    EXPECT_EQ(describe({.message = Msg::BuildAttributeMissing,
                        .file = "a.xml",
                        .section = "Modbus_Read",
                        .row = 4,
                        .value = "Type"},
                       strings),
              "a.xml, Modbus_Read Zeile4: das Attribut fehlt: Type");
}

} // namespace
} // namespace telvan

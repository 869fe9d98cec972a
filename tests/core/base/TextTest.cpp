/*
 * Checks the text helpers used on typed and read-in text: strict 32-bit decimal parsing, trimming,
 * ASCII-only case rules, strict UTF-8 checking, finding and naming characters XML cannot carry,
 * shortening and escaping for messages, and a natural order for names. Each test feeds literal
 * strings and compares them with exact results, so the expected values spell out each helper's
 * rules.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace telvan {
namespace {

// One parse case: the text, and the value it must give, or nullopt where the text must be refused.
struct IntegerCase
{
    const char* text;
    std::optional<std::int32_t> value;
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase>
{};

TEST_P(ParseIntegerTest, ReadsOnlySignedDecimalWithin32Bits)
{
    // The text is printed in quotes on failure so that blanks at either end show.
    EXPECT_EQ(parseInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The low bound is written -2147483647 - 1 because 2147483648 does not fit an int, so a literal
// -2147483648 would negate a wider type; the refused cases include a sign alone, blanks at either
// end, hex, an exponent and values one past each bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(
        IntegerCase{"0", 0}, IntegerCase{"512", 512}, IntegerCase{"-1", -1}, IntegerCase{"+7", 7},
        IntegerCase{"007", 7}, IntegerCase{"2147483647", 2147483647},
        IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", std::nullopt},
        IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999999", std::nullopt}, IntegerCase{"", std::nullopt},
        IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
        IntegerCase{" 1", std::nullopt}, IntegerCase{"1 ", std::nullopt},
        IntegerCase{"1.5", std::nullopt}, IntegerCase{"0x10", std::nullopt},
        IntegerCase{"$10", std::nullopt}, IntegerCase{"--1", std::nullopt},
        IntegerCase{"1e3", std::nullopt}, IntegerCase{"abc", std::nullopt},
        IntegerCase{"\xD9\xA3", std::nullopt})); // an Arabic-Indic digit

TEST(TextTest, TrimRemovesBlanksAndControlCharactersOnly)
{
    // Bytes up to 0x20 count as blanks, so tab, CR, LF, 0x01 and 0x1F go from both ends while the
    // inner space stays.
    EXPECT_EQ(trim(" \t\r\n\x01 abc d \x1f "), "abc d");
    EXPECT_EQ(trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0"); // U+00A0 is above U+0020
    EXPECT_EQ(trim("   "), "");
}

TEST(TextTest, CaseRulesActOnAsciiLettersOnly)
{
    // Only a to z change; the two bytes of é pass through untouched.
    EXPECT_EQ(toUpperAscii("abc-\xC3\xA9z"), "ABC-\xC3\xA9Z");
    EXPECT_TRUE(equalsIgnoreCaseAscii("Abc", "aBC"));
    EXPECT_FALSE(equalsIgnoreCaseAscii("\xC3\xA9", "\xC3\x89")); // é and É differ
    EXPECT_FALSE(equalsIgnoreCaseAscii("abc", "abcd"));
    EXPECT_TRUE(startsWithIgnoreCaseAscii("//version 1.2", "//VERSION"));
    EXPECT_FALSE(startsWithIgnoreCaseAscii("//VERSIO", "//VERSION"));
}

TEST(TextTest, Utf8IsReadStrictly)
{
    // Strict means refusing a sequence that is overlong, encodes a surrogate, runs past U+10FFFF,
    // stops short or begins with a continuation byte, as the false cases show in that order.
    const std::pair<std::string, bool> cases[] = {{"plain", true},
                                                  {"\xC3\xA9t\xC3\xA9", true},
                                                  {"\xF0\x9F\x92\xA1", true},
                                                  {"\xC0\x80", false},
                                                  {"\xE0\x80\xAF", false},
                                                  {"\xED\xA0\x80", false},
                                                  {"\xF4\x90\x80\x80", false},
                                                  {"\xC3", false},
                                                  {"\x80", false}};
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << text;
}

TEST(TextTest, XmlUnsafeCharactersAreFoundAndNamed)
{
    // Tab, LF and CR are the control characters XML allows, and the euro sign is valid UTF-8, so
    // nothing is found.
    EXPECT_FALSE(findXmlUnsafeCharacter("tab\tline\ncr\r \xE2\x82\xAC"));
    const std::optional<UnsafeCharacter> bell = findXmlUnsafeCharacter("ab\x07");
    ASSERT_TRUE(bell);
    // The offset counts bytes: 'a' and 'b' take 0 and 1, the bell 2.
    EXPECT_EQ(bell->offset, 2u);
    EXPECT_EQ(bell->description, "control character (U+0007)");
    // The length 2 is needed; built from the plain literal the string would end at the NUL and
    // hold only "a".
    EXPECT_EQ(findXmlUnsafeCharacter(std::string("a\0", 2))->description,
              "a NUL character (U+0000)");
    EXPECT_EQ(findXmlUnsafeCharacter("\xEF\xBF\xBE")->description, "the noncharacter U+FFFE");
    EXPECT_EQ(findXmlUnsafeCharacter("\xC0\x80")->description, "bytes that are not valid UTF-8");
    // Shortening to 5 keeps five characters and marks the cut with an ellipsis.
    EXPECT_EQ(shortenForMessage(std::string(100, 'x'), 5), "xxxxx\u2026");
    // ESC and DEL become \x and two upper-case hex digits; the printable "[31m" after ESC stays as
    // it is.
    EXPECT_EQ(escapeControlCharacters("a\x1b[31m\x7f"), "a\\x1B[31m\\x7F");
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Names as a person orders them: numbers by value, letters without case.
TEST(TextTest, NaturalOrderOfNames)
{
    std::vector<std::string> names = {"Hall 10", "hall 2", "Hall 1", "Bar",  "Hall 02b",
                                      "Stage",   "bar 9",  "Hall 2", "Hall", "HALL 3"};
    // std::sort needs a strict weak order and is not stable, so "Hall 2" landing before "hall 2"
    // holds only if naturalLess itself orders names that differ only in case.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    // A name that is a prefix of another sorts first, as "Bar" before "bar 9"; "Hall 02b" follows
    // both spellings of "Hall 2" yet precedes "HALL 3", since 02 counts as 2.
    EXPECT_EQ(names, (std::vector<std::string>{"Bar", "bar 9", "Hall", "Hall 1", "Hall 2", "hall 2",
                                               "Hall 02b", "HALL 3", "Hall 10", "Stage"}));
    // A name is not less than itself, as a strict order requires.
    EXPECT_FALSE(naturalLess("Hall 2", "Hall 2"));
    // By bytes "a10" would come first, as '1' is below '9'; by value 9 is below 10.
    EXPECT_TRUE(naturalLess("a9", "a10"));
    EXPECT_FALSE(naturalLess("a10", "a9"));
}

} // namespace
} // namespace telvan

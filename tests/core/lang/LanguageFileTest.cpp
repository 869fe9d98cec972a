/*
 * Applies language files over the English defaults and checks how their lines are read. A text
 * line starts with upper-case STR, and its index is the field before the character ahead of "=".
 * Texts are trimmed, cut at a "/#/" remark and may be quoted with pilcrows, and an empty text
 * leaves the default. The encoding is chosen by byte order mark, with Windows-1252 when there is
 * none. Broken bytes, huge texts and unsafe names never stop a load. LoadLanguage starts from
 * English each time and falls back to English when a name can't be used.
 */
#include "lang/TextTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::TempDir;
using test::writeFile;

// Applies `bytes` as a language file over the English defaults.
struct Loaded
{
    // Holds the defaults, which are loaded before the file, so each case shows only what the file
    // changed.
    LangStrings strings;
    // Starts at kNoLanguageVersion, which is the value expected when a file has no version line.
    std::string version = kNoLanguageVersion;
};

// Writes the bytes to a file in a fresh folder and applies them through ReadLanguageFile over a
// freshly loaded default table. The strings and version are returned by value, so the file only
// has to exist during the read.
Loaded loadBytes(std::string_view bytes)
{
    TempDir dir;
    writeFile(dir / "x.lng", bytes);
    Loaded loaded;
    LoadDefaultTexts(loaded.strings);
    ReadLanguageFile(dir / "x.lng", loaded.strings, loaded.version);
    return loaded;
}

std::string utf16(std::string_view ascii, bool bigEndian)
{
    // Starts with the byte order mark, FF FE for little endian and FE FF for big endian, so that
    // the reader picks UTF-16.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // Each ASCII character becomes one 16-bit unit with a zero high byte. Little endian puts
        // the character first, so 'A' becomes 'A' then 0, and big endian gives 0 then 'A'.
        const char unit[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
        bytes.append(unit, 2);
    }
    return bytes;
}

TEST(LanguageFileTest, IndexFieldNeverIncludesTheCharacterBeforeEquals)
{
    // "STR12 = " has a blank before "=", so the index field is "12". "STR345=Tail" has the 5
    // directly before "=", so only "34" is read. "STR 0" reads as index 0.
    const Loaded loaded =
        loadBytes("STR12 = Page\nSTR345=Tail\nSTR 0 = Zero\nSTR7 =\nSTR=x\nSTRx = y\n");
    EXPECT_EQ(loaded.strings[12], "Page");
    EXPECT_EQ(loaded.strings[34], "Tail"); // the 5 stands before "=" and is dropped
    EXPECT_EQ(loaded.strings[345], " ");
    EXPECT_EQ(loaded.strings[0], "Zero");
    // "STR7 =" has no text, so entry 7 keeps its default "Step 7".
    EXPECT_EQ(loaded.strings[7], "Step 7"); // an empty text sets nothing
}

TEST(LanguageFileTest, OnlyUpperCaseStrAtTheStartMakesATextLine)
{
    // Each line is trimmed before the STR check, so indentation is allowed, but lower case and a
    // prefix before STR are not.
    const Loaded loaded = loadBytes("str1 = lower\n  STR2 = indented\nxSTR3 = inside\nSTR4 = ok\n");
    EXPECT_EQ(loaded.strings[1], "Step 1");
    EXPECT_EQ(loaded.strings[2], "indented"); // the line is trimmed first
    EXPECT_EQ(loaded.strings[3], "Step 3");
    EXPECT_EQ(loaded.strings[4], "ok");
}

TEST(LanguageFileTest, IndexesOutsideTheTableChangeNothing)
{
    // Each refused line lies past either end of the table, and the one with too many digits
    // overflows an int. None of them lands on index 0 or changes the size, and entry 1499 is still
    // set.
    const Loaded loaded =
        loadBytes("STR1500 = no\nSTR-1 = no\nSTR1499 = last\nSTR99999999999 = no\n");
    EXPECT_EQ(loaded.strings.size(), 1500);
    EXPECT_EQ(loaded.strings[1499], "last");
    EXPECT_EQ(loaded.strings[0], "Begin");
}

TEST(LanguageFileTest, RemarksAndPilcrowQuotes)
{
    // "\xB6" is the pilcrow in Windows-1252.
    const Loaded loaded = loadBytes("STR1 = Text /#/ a remark\n"
                                    "STR2 = \xB6  inner blanks  \xB6 /#/ remark\n"
                                    "STR3 = \xB6\xB6\n"
                                    "STR4 = cut\xB6here\n"
                                    "STR5 = \xB6"
                                    "keep /#/ cut\xB6\n"
                                    "STR6 = /#/ only a remark\n"
                                    "STR7 = last one wins\nSTR7 = second\n");
    EXPECT_EQ(loaded.strings[1], "Text");
    // Pilcrow quotes keep the blanks that trimming would drop.
    EXPECT_EQ(loaded.strings[2], "  inner blanks  ");
    // A quoted empty text is set as an empty string, unlike an unquoted empty text, which sets
    // nothing.
    EXPECT_EQ(loaded.strings[3], "");
    // A single pilcrow after the text ends it there.
    EXPECT_EQ(loaded.strings[4], "cut");
    EXPECT_EQ(loaded.strings[5], "keep"); // the remark starts inside the quotes too
    // A line holding only a remark has an empty text, so entry 6 keeps its default.
    EXPECT_EQ(loaded.strings[6], "Step 6");
    // When an index appears twice, the later line replaces the earlier one.
    EXPECT_EQ(loaded.strings[7], "second");
}

TEST(LanguageFileTest, FirstVersionLineCountsInAnyCase)
{
    // Only the first version line counts. The keyword may be in any case and may follow leading
    // blanks, and the value is trimmed, so "2.5 " gives "2.5".
    EXPECT_EQ(loadBytes("//version 2.5 \n//VERSION 9.9\nSTR1 = a\n").version, "2.5");
    EXPECT_EQ(loadBytes("title\n  //VeRsIoN   1.0.3\n").version, "1.0.3");
    EXPECT_EQ(loadBytes("STR1 = a\n").version, kNoLanguageVersion);
}

TEST(LanguageFileTest, LineEndsCrLfAndCrLf)
{
    // A bare CR, a CR LF pair and an LF each end a line, and the last line needs no line end.
    const Loaded loaded = loadBytes("STR1 = a\rSTR2 = b\r\nSTR3 = c\nSTR4 = d");
    EXPECT_EQ(loaded.strings[1], "a");
    EXPECT_EQ(loaded.strings[2], "b");
    EXPECT_EQ(loaded.strings[3], "c");
    EXPECT_EQ(loaded.strings[4], "d");
}

TEST(LanguageFileTest, EncodingsAreChosenByByteOrderMark)
{
    // In a UTF-8 file the pilcrow is the two bytes C2 B6, so the quotes keep the blanks around
    // "x".
    const std::string text = "STR1 = Schritt\nSTR2 = \xC2\xB6 x \xC2\xB6\n//VERSION 3\n";
    // The UTF-8 byte order mark EF BB BF selects UTF-8 and is not part of the first line.
    const Loaded utf8 = loadBytes("\xEF\xBB\xBF" + text);
    EXPECT_EQ(utf8.strings[1], "Schritt");
    EXPECT_EQ(utf8.strings[2], " x ");
    EXPECT_EQ(utf8.version, "3");

    // Both byte orders read the same CR LF separated lines.
    for (bool bigEndian : {false, true}) {
        const Loaded wide = loadBytes(utf16("STR1 = Wide\r\nSTR2 = two\r\n", bigEndian));
        EXPECT_EQ(wide.strings[1], "Wide") << bigEndian;
        EXPECT_EQ(wide.strings[2], "two") << bigEndian;
    }

    // Without a mark the bytes are Windows-1252: E9 is "é", 80 the euro sign.
    const Loaded ansi = loadBytes("STR1 = caf\xE9 \x80\n");
    // Texts are stored as UTF-8: é becomes C3 A9 and the euro sign E2 82 AC.
    EXPECT_EQ(ansi.strings[1], "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(LanguageFileTest, BrokenBytesNeverStopTheLoad)
{
    // The string is split before "b" because b is a hex digit and would otherwise join the \xFE
    // escape.
    const Loaded badUtf8 = loadBytes("\xEF\xBB\xBFSTR1 = a\xFF\xFE"
                                     "b\nSTR2 = fine\n");
    // Each of the two invalid bytes becomes one U+FFFD, EF BF BD in UTF-8, and the rest of the
    // line and the next line still load.
    EXPECT_EQ(badUtf8.strings[1], "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                  "b");
    EXPECT_EQ(badUtf8.strings[2], "fine");
    // A UTF-16 file with an odd final byte still yields its complete units.
    const Loaded oddUtf16 = loadBytes(utf16("STR1 = x\n", false) + "\x41");
    EXPECT_EQ(oddUtf16.strings[1], "x");
    const Loaded binary =
        loadBytes(std::string("\0\1\2STR1 = \0zz\n\x81\x8D", 16)); // 16 bytes, no NUL
    EXPECT_EQ(binary.strings.size(), 1500);
    EXPECT_EQ(binary.strings[1], "zz");
}

TEST(LanguageFileTest, LoadLanguageStartsFromEnglishEachTime)
{
    TempDir dir;
    // The version line may come after the texts.
    writeFile(dir / "Italiano.lng", "STR300 = Opzioni\nSTR1 = Passo 1\n//VERSION 1.2\n");
    writeFile(dir / "Deutsch.lng", "STR1 = Schritt 1\n");
    LangStrings strings;
    std::string name = "Italiano";
    std::string version;
    LoadLanguage(strings, dir.path(), name, version);
    EXPECT_EQ(strings[300], "Opzioni");
    EXPECT_EQ(version, "1.2");
    name = "Deutsch";
    // Deutsch has no STR300, so entry 300 returns to the English default instead of keeping
    // "Opzioni". The version also resets, because Deutsch has no version line.
    LoadLanguage(strings, dir.path(), name, version);
    EXPECT_EQ(strings[300], "Software Options");
    EXPECT_EQ(strings[1], "Schritt 1");
    EXPECT_EQ(version, kNoLanguageVersion);
    EXPECT_EQ(name, "Deutsch");
}

TEST(LanguageFileTest, MissingLanguageFallsBackToEnglishFileThenBuiltIn)
{
    TempDir dir;
    LangStrings strings;
    std::string version;
    // A missing file and an empty name both fall back to English, and the name is rewritten to
    // "English". With no English.lng the built-in texts and kNoLanguageVersion remain.
    for (std::string name : {"Removed", ""}) {
        LoadLanguage(strings, dir.path(), name, version);
        EXPECT_EQ(name, "English");
        EXPECT_EQ(strings[0], "Begin");
        EXPECT_EQ(version, kNoLanguageVersion);
    }
    // Once English.lng exists, the fallback reads it, so its texts and version replace the
    // built-in ones.
    writeFile(dir / "English.lng", "STR0 = Start\n//VERSION 7\n");
    std::string name = "Removed";
    LoadLanguage(strings, dir.path(), name, version);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(strings[0], "Start");
    EXPECT_EQ(version, "7");
}

TEST(LanguageFileTest, AFolderNamedLikeALanguageFileIsNotRead)
{
    TempDir dir;
    // The folder has the name a language file would have, but it is not read, and the fallback
    // leaves a complete 1500-entry table.
    std::filesystem::create_directory(dir / "Odd.lng");
    LangStrings strings;
    std::string name = "Odd";
    std::string version;
    LoadLanguage(strings, dir.path(), name, version);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(strings.size(), 1500);
}

// A settings file once led the program to read any file on the machine as a language.
TEST(LanguageFileTest, ANameThatLeavesTheLanguageFolderIsRefused)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "LANGUAGE");
    std::filesystem::create_directories(dir / "outside");
    writeFile(dir / "outside" / "evil.lng", "STR0 = Evil\n");
    writeFile(dir / "evil.lng", "STR0 = Evil\n");
    // Each name either climbs out of the LANGUAGE folder, is an absolute path, is the parent
    // folder itself or holds a line break. All of them fall back to English, even though evil.lng
    // exists in two of the places they point to.
    for (std::string name : std::vector<std::string>{"../outside/evil", "../evil",
                                                     (dir / "evil").string(), "..", "Eng\nlish"}) {
        LangStrings strings;
        std::string version;
        // The name is kept as typed because LoadLanguage rewrites it, and the failure message has
        // to show the original.
        const std::string typed = name;
        LoadLanguage(strings, dir / "LANGUAGE", name, version);
        EXPECT_EQ(name, "English") << typed;
        EXPECT_EQ(strings[0], "Begin") << typed;
    }
}

// A 9 MB text once took seconds and hundreds of megabytes to lay out at start-up.
TEST(LanguageFileTest, AHugeTextIsCutAtACharacterBoundary)
{
    // The text starts with a two-byte é, so the cut at kMaxTextBytes falls on plain 'x' bytes and
    // keeps exactly that many bytes.
    const std::string huge = "\xC3\xA9" + std::string(10'000'000, 'x');
    // Entry 12 is "a", then é, then kMaxTextBytes 'y' bytes. Its cut also falls between whole
    // characters, so its size is exactly kMaxTextBytes.
    const Loaded loaded = loadBytes("\xEF\xBB\xBFSTR11 = " + huge + "\nSTR12 = " + "a\xC3\xA9" +
                                    std::string(kMaxTextBytes, 'y') + "\n");
    EXPECT_EQ(loaded.strings[11], huge.substr(0, kMaxTextBytes));
    EXPECT_EQ(loaded.strings[12].size(), kMaxTextBytes);
    // Cutting inside the two bytes of an "é" would leave a broken character: it goes whole.
    const Loaded boundary =
        loadBytes("\xEF\xBB\xBFSTR1 = " + std::string(kMaxTextBytes - 1, 'z') + "\xC3\xA9\n");
    EXPECT_EQ(boundary.strings[1], std::string(kMaxTextBytes - 1, 'z'));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// One broken-encoding case: name becomes the test's suffix, bytes is the whole file, and entry1 is
// the expected text of entry 1.
struct BrokenEncodingCase
{
    const char* name;
    std::string bytes;
    std::string entry1;
};

class BrokenEncodingTest : public ::testing::TestWithParam<BrokenEncodingCase>
{};

// Entry 2 follows the broken unit, so reading it proves that the load went on past the break.
TEST_P(BrokenEncodingTest, ReadsWhatCanBeReadAndReplacesTheRest)
{
    const Loaded loaded = loadBytes(GetParam().bytes);
    EXPECT_EQ(loaded.strings[1], GetParam().entry1);
    EXPECT_EQ(loaded.strings[2], "two");
}

// N counts the literal's terminating zero, so N - 1 keeps every byte, including the embedded zeros
// that the UTF-16 cases need. For example, bytes("a\0b") gives three bytes.
template <std::size_t N> std::string bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

// "STR1 = a?b\nSTR2 = two\n" with a broken unit in place of "?".
INSTANTIATE_TEST_SUITE_P(Cases, BrokenEncodingTest,
                         ::testing::Values(BrokenEncodingCase{"Utf8Truncated",
                                                              "\xEF\xBB\xBFSTR1 = a\xE2\x82"
                                                              "b\nSTR2 = two\n",
                                                              "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                              "b"},
                                           BrokenEncodingCase{"Utf8Overlong",
                                                              "\xEF\xBB\xBFSTR1 = a\xC0\xAF"
                                                              "b\nSTR2 = two\n",
                                                              "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                              "b"},
                                           BrokenEncodingCase{"Utf16LeLoneSurrogate",
                                                              bytes("\xFF\xFE"
                                                                    "S\0T\0R\0"
                                                                    "1\0 \0=\0 \0a\0\x00\xD8"
                                                                    "b\0\n\0S\0T\0R\0"
                                                                    "2\0 \0=\0 \0t\0w\0o\0\n\0"),
                                                              "a\xEF\xBF\xBD"
                                                              "b"},
                                           BrokenEncodingCase{
                                               "Utf16BeLoneSurrogate",
                                               bytes("\xFE\xFF\0S\0T\0R\0"
                                                     "1\0 \0=\0 \0a\xDC\x00\0b\0\n\0S\0T\0R\0"
                                                     "2\0 \0=\0 \0t\0w\0o\0\n"),
                                               "a\xEF\xBF\xBD"
                                               "b"},
                                           BrokenEncodingCase{"Windows1252Undefined",
                                                              "STR1 = a\x81"
                                                              "b\nSTR2 = two\n",
                                                              "a\xEF\xBF\xBD"
                                                              "b"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace telvan

/*
 * Checks the built-in English table that LoadDefaultTexts fills into a fresh LangStrings. The
 * table always has 1500 entries: sampled indexes hold fixed English texts, and entries without a
 * text hold a single blank. The texts in kAddedTexts sit in a few reserved ranges, each filled
 * from its start. Indexes outside 0 to 1499 read as a blank, and setting them changes nothing.
 * Every test calls LoadDefaultTexts before reading.
 */
#include "lang/AddedTexts.h"
#include "lang/TextTable.h"

#include <gtest/gtest.h>

#include <utility>

namespace telvan {
namespace {

TEST(LangStringsTest, DefaultsHold1500EntriesWithTheEnglishTexts)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    // The size stays 1500 whatever is loaded, so every later index check assumes a range of 0 to
    // 1499.
    ASSERT_EQ(strings.size(), 1500);
    // The samples are spread over the table's ranges, so a shift by one entry inside any range
    // shows as a mismatch. Leading and trailing blanks, as in " / " and " DMX ", are part of the
    // texts.
    const std::pair<int, const char*> samples[] = {
        {0, "Begin"},
        {9, "None Configuration Opened "},
        {10, "Use Step1 to open or create new configuration"},
        {11, "Opened Configuration of the Converter : "},
        {18, "Error! Project not Valid"},
        {26, "Update the actual Firmware and/or Configuration in the device"},
        {100, "Create New Configuration"},
        {105, "Error! Name project is not valid"},
        {106, "Error! Name project is not valid because directory already exists"},
        {107, "Error! Name Project is not valid"},
        {110, "Cancel the New Configuration"},
        {202, "List of Avaliable Configurations"},
        {207, "Cancel open of Configuration"},
        {306, " / "},
        {316, "Do you want to change the Language from "},
        {317, " to "},
        {318, "?"},
        {321, "Enable Auto Size of Table Columns by Double Click"},
        {404, " DMX "},
        {427,
         "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
        {483, "Enable/disable the possibility to map every DMX channels in one Register"},
        {500, "DMX Default Value"},
        {507, "Error row "},
        {508, "!! Default Value must be between 0 and 255"},
        {512, "Exit and Discard the current configuration"},
        {836, "Device Not Found!"},
        {900, "Row Already used. Do you want to overwrite the values?"},
        {902, "Error!!! Copy a valid row before Paste it"},
        {1000, "Set Communication"},
        {1011, "Error DMX!! Channel Number must be between 24 and 512"},
        {1145, "Modbus Master"},
        {1158, "Error Modbus Master!! Two Stop Bits can be selected only with None Parity"},
        {1159, "Error Modbus Master!! TimeOut must be between 0 and 100000ms"},
        {1160, "Error Modbus Master!! Cyclic Delay must be between 0 and 10000ms"},
        {1468, "Error row "},
        {1488, "Are you sure to delete the Row number "},
        {1493, "Enable or Disable the Swap Word of Data"},
    };
    for (const auto& [index, text] : samples)
        EXPECT_EQ(strings[index], text) << "entry " << index;
}

// The device's 559 texts, this program's own from 1161 to 1399, then from 698 to 799, from 838
// to 899, from 903 to 999 and from 513 on, and blanks everywhere else.
TEST(LangStringsTest, EntriesWithoutTextHoldASingleBlank)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    // The number of added texts is read from the table itself, so adding one to kAddedTexts needs
    // no change to the counts below.
    const int added = static_cast<int>(kAddedTexts.size());
    int at513 = 0, at698 = 0, at838 = 0, at903 = 0, at1161 = 0;
    for (const auto& [id, text] : kAddedTexts) {
        const int index = static_cast<int>(id);
        // Each added text must fall in one of the five reserved ranges; an index outside them
        // stops the test before the counts are used.
        ASSERT_TRUE((index >= 698 && index <= 799) || (index >= 838 && index <= 899) ||
                    (index >= 903 && index <= 999) || (index >= 1161 && index <= 1399) ||
                    (index >= 513 && index <= 599))
            << index;
        (index < 600    ? at513
         : index < 800  ? at698
         : index < 900  ? at838
         : index < 1000 ? at903
                        : at1161) += 1;
    }
    // Each range filled from its start, without gaps: the blanks are what follows.
    const std::pair<int, int> blankRanges[] = {
        {27, 99},           {111, 199},         {208, 299},
        {322, 399},         {484, 499},         {513 + at513, 599},
        {838 + at838, 899}, {903 + at903, 999}, {1161 + at1161, 1399},
        {1494, 1499},       {698 + at698, 799}};
    int blanks = 0;
    for (const auto& [first, last] : blankRanges)
        for (int index = first; index <= last; ++index, ++blanks)
            EXPECT_EQ(strings[index], " ") << "entry " << index;
    // 941 is 1500 minus the device's 559 texts, so the blanks that are left are 941 minus the
    // added texts.
    EXPECT_EQ(blanks, 941 - added);
    int texts = 0;
    for (int index = 0; index < strings.size(); ++index)
        texts += strings[index] != " " ? 1 : 0;
    // Counted over the whole table, this proves that no entry outside the ranges above is blank or
    // unexpectedly filled.
    EXPECT_EQ(texts, 559 + added);
    // Entries 1161 and 1177 end in a blank so that a value can follow them directly.
    EXPECT_EQ(strings[1161], "cannot be read: ");
    EXPECT_EQ(strings[1177], "The updater could not be started: ");
}

TEST(LangStringsTest, IndexesOutsideTheTableReadBlankAndAreNeverSet)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    // Both writes fall outside the table, so neither grows it nor wraps around to another entry.
    strings.set(1500, "x");
    strings.set(-1, "x");
    EXPECT_EQ(strings.size(), 1500);
    EXPECT_EQ(strings[1500], " ");
    // A negative index reads as a blank instead of indexing before the table.
    EXPECT_EQ(strings[-5], " ");
}

} // namespace
} // namespace telvan

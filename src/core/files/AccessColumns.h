/*
 * Describes the Read and Write grids of the Modbus access editor as compile-time arrays of
 * TableColumn, one entry per logical column. Column 0 is the row number, and each later column
 * edits one stored attribute. The four conversion columns come last in both tables. accessColumnOf
 * finds a column by its attribute text. The readcol and writecol indexes are computed from it, so
 * code reaches a column by attribute rather than by position, and reordering an array moves the
 * indexes with it. The hiding rules depend on that order: the topic column is always hidden, and
 * every column from Float_Conv on counts as a conversion.
 */
#pragma once
// The columns of the two tables of the Modbus access table editor.
#include "files/DeviceLimits.h"
#include "files/EditorKind.h"
#include "files/ModbusAccessNames.h"
#include "files/TableColumn.h"
#include "lang/TextTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

// Rows of each table: the header row and the rules.
inline constexpr int kAccessGridRows = kAccessRuleRows + 1;

namespace detail {
using K = EditorKind;
using I = ItemList;

// The device's conversions, the last columns of both tables: shown on request, written only when
// set.
inline constexpr TableColumn kFloatConvColumn = {.header = 1357,
                                                 .kind = K::edComboList,
                                                 .items = I::YesNo,
                                                 .width = 80,
                                                 .colour = 0xE8E8E8,
                                                 .attribute = access::kFloatConv,
                                                 .missingDefault = "",
                                                 .writtenWhenSet = true};
// Offers a blank and then each of access::kOperations. Its empty missingDefault makes an absent
// attribute read as an empty cell.
inline constexpr TableColumn kOperationColumn = {.header = 1358,
                                                 .kind = K::edComboList,
                                                 .items = I::Operations,
                                                 .width = 90,
                                                 .colour = 0xE8E8E8,
                                                 .attribute = access::kOperation,
                                                 .missingDefault = "",
                                                 .writtenWhenSet = true};
// Offers a blank, little-endian and big-endian.
inline constexpr TableColumn kEndianColumn = {.header = 1359,
                                              .kind = K::edComboList,
                                              .items = I::Endians,
                                              .width = 80,
                                              .colour = 0xE8E8E8,
                                              .attribute = access::kEndian,
                                              .missingDefault = "",
                                              .writtenWhenSet = true};
// The last column of both tables, so the conversion range that isConversionColumn tests for ends
// here: column 17 in Read and 19 in Write.
inline constexpr TableColumn kSignedColumn = {.header = 1360,
                                              .kind = K::edComboList,
                                              .items = I::YesNo,
                                              .width = 70,
                                              .colour = 0xE8E8E8,
                                              .attribute = access::kSigned,
                                              .missingDefault = "",
                                              .writtenWhenSet = true};

// Column 0 holds the row number; each other column edits one attribute of a rule.
inline constexpr std::array<TableColumn, 18> kReadColumns = {{
    {.header = 1416, .kind = K::edNormal, .width = 40},
    {.header = 1417,
     .kind = K::edDataCheckBox,
     .width = 50,
     .colour = 0xFFD8B0,
     .hint = 1443,
     .attribute = access::kEnable,
     .missingDefault = "Y"},
    {.header = 1418,
     .kind = K::edNormal,
     .width = 60,
     .colour = 0xE0FAFE,
     .hint = 1444,
     .attribute = access::kSlaveId},
    {.header = 1419,
     .kind = K::edComboList,
     .items = I::ReadTypes,
     .width = 115,
     .colour = 0xE0FAFE,
     .hint = 1445,
     .attribute = access::kType},
    {.header = 1420,
     .kind = K::edNormal,
     .width = 60,
     .colour = 0xE0FAFE,
     .hint = 1446,
     .attribute = access::kAddress},
    {.header = 1421,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xE0FAFE,
     .hint = 1447,
     .attribute = access::kNPoint},
    {.header = 1422,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xA8FFA8,
     .hint = 1448,
     .attribute = access::kPollTime},
    {.header = 1423,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xA8FFA8,
     .hint = 1449,
     .attribute = access::kMaxError},
    {.header = 1424,
     .kind = K::edComboList,
     .items = I::Positions,
     .width = 61,
     .colour = 0xFCD6F4,
     .hint = 1450,
     .attribute = access::kPosition},
    {.header = 1425,
     .kind = K::edComboList,
     .items = I::StartBits,
     .width = 64,
     .colour = 0xFCD6F4,
     .hint = 1451,
     .attribute = access::kBit},
    {.header = 1426,
     .kind = K::edDataCheckBox,
     .width = 40,
     .colour = 0xFFFFA8,
     .hint = 1452,
     .attribute = access::kSwap,
     .missingDefault = "N"},
    {.header = 1490,
     .kind = K::edDataCheckBox,
     .width = 80,
     .colour = 0xFFFFA8,
     .hint = 1492,
     .attribute = access::kSwapWord,
     .missingDefault = "N"},
    // The topic column is always hidden; its attribute is always written.
    {.header = 1442,
     .kind = K::edComboList,
     .width = 120,
     .colour = 0xD5D5FF,
     .hint = 1453,
     .attribute = access::kIndexTopic,
     .missingDefault = ""},
    {.header = 1427,
     .kind = K::edNormal,
     .width = 120,
     .colour = 0xFFFFFF,
     .hint = 1454,
     .attribute = access::kMnemonic},
    kFloatConvColumn,
    kOperationColumn,
    kEndianColumn,
    kSignedColumn,
}};

// The Write table adds On_Change and On_Command after the poll time and places the mnemonic before
// the topic. Its indexes therefore differ from Read's: Max_Error is 9 here and 7 there, and the
// topic is 15 here and 12 there. Its topic column has no header or kind and is written only when
// set, while Read's topic is always written.
inline constexpr std::array<TableColumn, 20> kWriteColumns = {{
    {.header = 1428, .kind = K::edNormal, .width = 40},
    {.header = 1429,
     .kind = K::edDataCheckBox,
     .width = 50,
     .colour = 0xFFD8B0,
     .hint = 1455,
     .attribute = access::kEnable,
     .missingDefault = "Y"},
    {.header = 1430,
     .kind = K::edNormal,
     .width = 60,
     .colour = 0xE0FAFE,
     .hint = 1456,
     .attribute = access::kSlaveId},
    {.header = 1431,
     .kind = K::edComboList,
     .items = I::WriteTypes,
     .width = 115,
     .colour = 0xE0FAFE,
     .hint = 1457,
     .attribute = access::kType},
    {.header = 1432,
     .kind = K::edNormal,
     .width = 60,
     .colour = 0xE0FAFE,
     .hint = 1458,
     .attribute = access::kAddress},
    {.header = 1433,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xE0FAFE,
     .hint = 1459,
     .attribute = access::kNPoint},
    {.header = 1434,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xA8FFA8,
     .hint = 1460,
     .attribute = access::kPollTime},
    {.header = 1435,
     .kind = K::edDataCheckBox,
     .width = 68,
     .colour = 0xA8FFA8,
     .hint = 1461,
     .attribute = access::kOnChange},
    {.header = 1436,
     .kind = K::edDataCheckBox,
     .width = 56,
     .colour = 0xA8FFA8,
     .hint = 1462,
     .attribute = access::kOnCommand,
     .missingDefault = "N"},
    {.header = 1437,
     .kind = K::edNormal,
     .width = 64,
     .colour = 0xA8FFA8,
     .hint = 1463,
     .attribute = access::kMaxError},
    {.header = 1438,
     .kind = K::edComboList,
     .items = I::Positions,
     .width = 64,
     .colour = 0xFCD6F4,
     .hint = 1464,
     .attribute = access::kPosition},
    {.header = 1439,
     .kind = K::edComboList,
     .items = I::StartBits,
     .width = 64,
     .colour = 0xFCD6F4,
     .hint = 1465,
     .attribute = access::kBit},
    {.header = 1440,
     .kind = K::edDataCheckBox,
     .width = 40,
     .colour = 0xFFFFA8,
     .hint = 1466,
     .attribute = access::kSwap,
     .missingDefault = "N"},
    {.header = 1491,
     .kind = K::edDataCheckBox,
     .width = 80,
     .colour = 0xFFFFA8,
     .hint = 1493,
     .attribute = access::kSwapWord,
     .missingDefault = "N"},
    {.header = 1441,
     .kind = K::edNormal,
     .width = 113,
     .colour = 0xFFFFFF,
     .hint = 1467,
     .attribute = access::kMnemonic},
    // The topic, which only other tools set: never shown, kept on save.
    {.width = 80, .attribute = access::kIndexTopic, .missingDefault = "", .writtenWhenSet = true},
    kFloatConvColumn,
    kOperationColumn,
    kEndianColumn,
    kSignedColumn,
}};

// Compares the characters rather than the pointers, through string_view so that the comparison can
// run in the constant evaluation that the readcol and writecol indexes need.
constexpr bool sameText(const char* a, const char* b)
{
    return std::string_view(a) == std::string_view(b);
}
} // namespace detail

enum class AccessTableKind { Read, Write };

// The span views the inline constexpr arrays themselves, so it stays valid for the whole program.
// Its index 0 is always the row-number column.
constexpr std::span<const TableColumn> accessColumns(AccessTableKind kind)
{
    if (kind == AccessTableKind::Read)
        return detail::kReadColumns;
    return detail::kWriteColumns;
}

// The logical column that edits `attribute`, or -1 when the table has none.
constexpr int accessColumnOf(AccessTableKind kind, const char* attribute)
{
    const std::span<const TableColumn> columns = accessColumns(kind);
    // Starting at 1 skips the row-number column, the only column in either array that sets no
    // attribute.
    for (std::size_t column = 1; column < columns.size(); ++column)
        if (detail::sameText(columns[column].attribute, attribute))
            return static_cast<int>(column);
    // An attribute the table lacks gives -1. In the constexpr indexes below, such a miss would not
    // stop compilation; it would just leave -1.
    return -1;
}

// Logical column indexes, found by attribute.
namespace readcol {
inline constexpr AccessTableKind kTable = AccessTableKind::Read;
// Each index is found at compile time from kReadColumns. Traced through the array, kEnable is 1,
// kSlaveId 2, kMaxError 7, kPosition 8, kTopic 12 and kFloatConv 14.
inline constexpr int kEnable = accessColumnOf(kTable, access::kEnable),
                     kSlaveId = accessColumnOf(kTable, access::kSlaveId),
                     kType = accessColumnOf(kTable, access::kType),
                     kAddress = accessColumnOf(kTable, access::kAddress),
                     kNPoint = accessColumnOf(kTable, access::kNPoint),
                     kPollTime = accessColumnOf(kTable, access::kPollTime),
                     kMaxError = accessColumnOf(kTable, access::kMaxError),
                     kPosition = accessColumnOf(kTable, access::kPosition),
                     kStartBit = accessColumnOf(kTable, access::kBit),
                     kTopic = accessColumnOf(kTable, access::kIndexTopic),
                     kFloatConv = accessColumnOf(kTable, access::kFloatConv);
} // namespace readcol
namespace writecol {
inline constexpr AccessTableKind kTable = AccessTableKind::Write;
// From kWriteColumns, kPollTime is 6, kMaxError 9, kPosition 10, kStartBit 11, kTopic 15 and
// kFloatConv 16. The On_Change and On_Command columns at 7 and 8 push everything after them back
// by two.
inline constexpr int kEnable = accessColumnOf(kTable, access::kEnable),
                     kSlaveId = accessColumnOf(kTable, access::kSlaveId),
                     kType = accessColumnOf(kTable, access::kType),
                     kAddress = accessColumnOf(kTable, access::kAddress),
                     kNPoint = accessColumnOf(kTable, access::kNPoint),
                     kPollTime = accessColumnOf(kTable, access::kPollTime),
                     kMaxError = accessColumnOf(kTable, access::kMaxError),
                     kPosition = accessColumnOf(kTable, access::kPosition),
                     kStartBit = accessColumnOf(kTable, access::kBit),
                     kTopic = accessColumnOf(kTable, access::kIndexTopic),
                     kFloatConv = accessColumnOf(kTable, access::kFloatConv);
} // namespace writecol

// The device's conversions (Float_Conv, Operation, Endian, Signed): the last columns, shown in the
// grid only on request.
inline bool isConversionColumn(AccessTableKind kind, int column)
{
    // Depends on Float_Conv being the first of the trailing conversion columns: Read columns 14 to
    // 17 and Write columns 16 to 19 pass. The row-number column, any other column, and a -1 from
    // accessColumnOf all fail the test.
    return column >= (kind == AccessTableKind::Read ? readcol::kFloatConv : writecol::kFloatConv);
}

// The columns the grid hides: the topic always, the conversions unless they are asked for.
inline bool isHiddenAccessColumn(AccessTableKind kind, int column, bool showConversions = false)
{
    // The topic stays hidden even when the conversions are shown, because the showConversions flag
    // only guards the second test.
    const int topic = kind == AccessTableKind::Read ? readcol::kTopic : writecol::kTopic;
    return column == topic || (!showConversions && isConversionColumn(kind, column));
}

// The texts a combo-list column offers.
std::vector<std::string> columnItems(ItemList list);

// The table of a section name of ModbusM_SetAccess.xml, if it is one.
std::optional<AccessTableKind> accessTableOf(std::string_view section);

// A table and a column as the editor heads them in the user's language ("Modbus Read",
// "Slave ID"); the section or attribute itself when it is no table's.
std::string tableHeading(const std::string& section, const LangStrings& strings);
std::string columnHeading(const std::string& section, const std::string& attribute,
                          const LangStrings& strings);

} // namespace telvan

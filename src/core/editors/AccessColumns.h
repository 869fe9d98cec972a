#pragma once
// The columns of the two tables of the Modbus access table editor.
#include "editors/EditorGrid.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace telvan {

// Rows of each table: the header row and 512 rules.
inline constexpr int kAccessRuleRows = 512;
inline constexpr int kAccessGridRows = kAccessRuleRows + 1;
// Size of the converter's internal data areas that Read rules fill and Write rules take from.
inline constexpr int kNByteIn = 1500;
inline constexpr int kNByteOut = 1500;

enum class ItemList { None, ReadTypes, WriteTypes, Positions, StartBits };

struct AccessColumn
{
    int header; // message number of the header text
    EditorKind kind;
    ItemList items;
    int width;
    std::uint32_t colour;  // RGB; 0 for the window colour
    int hint;              // message number of the header hint; 0 for none
    const char* attribute; // nullptr for the row number column
    // The cell's text when the attribute is missing from the file; nullptr when it is required.
    const char* missingDefault;
};

enum class AccessTableKind { Read, Write };

std::span<const AccessColumn> accessColumns(AccessTableKind kind);

// Logical column indexes used by the checks.
namespace readcol {
inline constexpr int kEnable = 1, kSlaveId = 2, kType = 3, kAddress = 4, kNPoint = 5, kPollTime = 6,
                     kMaxError = 7, kPosition = 8, kStartBit = 9, kTopic = 12;
}
namespace writecol {
inline constexpr int kEnable = 1, kSlaveId = 2, kType = 3, kAddress = 4, kNPoint = 5, kPollTime = 6,
                     kMaxError = 9, kPosition = 10, kStartBit = 11;
}

// The texts a combo-list column offers.
std::vector<std::string> columnItems(ItemList list);

} // namespace telvan

#include "editors/AccessColumns.h"

#include "editors/ModbusAccessNames.h"

#include <array>

namespace telvan {

namespace {

using K = EditorKind;
using I = ItemList;

constexpr std::array<AccessColumn, 14> kReadColumns = {{
    {1416, K::edNormal, I::None, 40, 0, 0, nullptr, nullptr},
    {1417, K::edDataCheckBox, I::None, 50, 0xFFD8B0, 1443, access::kEnable, "Y"},
    {1418, K::edNormal, I::None, 60, 0xE0FAFE, 1444, access::kSlaveId, nullptr},
    {1419, K::edComboList, I::ReadTypes, 115, 0xE0FAFE, 1445, access::kType, nullptr},
    {1420, K::edNormal, I::None, 60, 0xE0FAFE, 1446, access::kAddress, nullptr},
    {1421, K::edNormal, I::None, 64, 0xE0FAFE, 1447, access::kNPoint, nullptr},
    {1422, K::edNormal, I::None, 64, 0xA8FFA8, 1448, access::kPollTime, nullptr},
    {1423, K::edNormal, I::None, 64, 0xA8FFA8, 1449, access::kMaxError, nullptr},
    {1424, K::edComboList, I::Positions, 61, 0xFCD6F4, 1450, access::kPosition, nullptr},
    {1425, K::edComboList, I::StartBits, 64, 0xFCD6F4, 1451, access::kBit, nullptr},
    {1426, K::edDataCheckBox, I::None, 40, 0xFFFFA8, 1452, access::kSwap, "N"},
    {1490, K::edDataCheckBox, I::None, 80, 0xFFFFA8, 1492, access::kSwapWord, "N"},
    // The topic column is always hidden and its attribute always written empty.
    {1442, K::edComboList, I::None, 120, 0xD5D5FF, 1453, access::kIndexTopic, ""},
    {1427, K::edNormal, I::None, 120, 0xFFFFFF, 1454, access::kMnemonic, nullptr},
}};

constexpr std::array<AccessColumn, 15> kWriteColumns = {{
    {1428, K::edNormal, I::None, 40, 0, 0, nullptr, nullptr},
    {1429, K::edDataCheckBox, I::None, 50, 0xFFD8B0, 1455, access::kEnable, "Y"},
    {1430, K::edNormal, I::None, 60, 0xE0FAFE, 1456, access::kSlaveId, nullptr},
    {1431, K::edComboList, I::WriteTypes, 115, 0xE0FAFE, 1457, access::kType, nullptr},
    {1432, K::edNormal, I::None, 60, 0xE0FAFE, 1458, access::kAddress, nullptr},
    {1433, K::edNormal, I::None, 64, 0xE0FAFE, 1459, access::kNPoint, nullptr},
    {1434, K::edNormal, I::None, 64, 0xA8FFA8, 1460, access::kPollTime, nullptr},
    {1435, K::edDataCheckBox, I::None, 68, 0xA8FFA8, 1461, access::kOnChange, nullptr},
    {1436, K::edDataCheckBox, I::None, 56, 0xA8FFA8, 1462, access::kOnCommand, "N"},
    {1437, K::edNormal, I::None, 64, 0xA8FFA8, 1463, access::kMaxError, nullptr},
    {1438, K::edComboList, I::Positions, 64, 0xFCD6F4, 1464, access::kPosition, nullptr},
    {1439, K::edComboList, I::StartBits, 64, 0xFCD6F4, 1465, access::kBit, nullptr},
    {1440, K::edDataCheckBox, I::None, 40, 0xFFFFA8, 1466, access::kSwap, "N"},
    {1491, K::edDataCheckBox, I::None, 80, 0xFFFFA8, 1493, access::kSwapWord, "N"},
    {1441, K::edNormal, I::None, 113, 0xFFFFFF, 1467, access::kMnemonic, nullptr},
}};

} // namespace

std::span<const AccessColumn> accessColumns(AccessTableKind kind)
{
    if (kind == AccessTableKind::Read)
        return kReadColumns;
    return kWriteColumns;
}

std::vector<std::string> columnItems(ItemList list)
{
    switch (list) {
    case ItemList::ReadTypes:
        return {"Coil Status", "Input Status", "Holding Register", "Input Register"};
    case ItemList::WriteTypes:
        return {"Coil Status", "Holding Register"};
    case ItemList::StartBits:
        return {"0", "1", "2", "3", "4", "5", "6", "7"};
    case ItemList::Positions: {
        std::vector<std::string> items;
        items.reserve(kNByteIn);
        for (int position = 0; position < kNByteIn; ++position)
            items.push_back(std::to_string(position));
        return items;
    }
    case ItemList::None:
        break;
    }
    return {};
}

} // namespace telvan

/*
 * Gives the texts a combo-list column offers for each ItemList: fixed Modbus type names for
 * ReadTypes and WriteTypes, the digits 0 to 7 for StartBits, one number per data-area byte for
 * Positions, and an empty list for None.
 */
#include "editors/AccessColumns.h"

namespace telvan {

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
        // Positions builds the strings "0" up to kDataAreaBytes - 1, so the vector's size is known
        // in advance.
        items.reserve(kDataAreaBytes);
        for (int position = 0; position < kDataAreaBytes; ++position)
            items.push_back(std::to_string(position));
        return items;
    }
    case ItemList::None:
        break;
    }
    return {};
}

} // namespace telvan

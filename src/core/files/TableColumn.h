#pragma once
// One column of a table editor's grid: its header, how a cell is edited, its colour and width,
// and the file attribute it holds.
#include "files/EditorKind.h"

#include <cstdint>

namespace telvan {

// The fixed lists a combo-list column offers.
enum class ItemList {
    None,
    ReadTypes,
    WriteTypes,
    Positions,
    StartBits,
    YesNo,
    Operations,
    Endians
};

struct TableColumn
{
    int header = 0; // message number of the header text
    EditorKind kind = EditorKind::edNormal;
    ItemList items = ItemList::None;
    int width = 0;
    std::uint32_t colour = 0;        // RGB; 0 for the window colour
    int hint = 0;                    // message number of the header hint; 0 for none
    const char* attribute = nullptr; // nullptr for the row number or channel column
    // The cell's text when the attribute is missing from the file; nullptr when it is required.
    const char* missingDefault = nullptr;
    // Written only when the cell holds a text: the file keeps the attribute as it found it.
    bool writtenWhenSet = false;
};

} // namespace telvan

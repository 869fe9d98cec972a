#pragma once
// Row commands, key and header helpers shared by the table editors, and Split_IP_Address.
#include "app/MessageBoxes.h"
#include "base/IpAddress.h"
#include "editors/EditorGrid.h"
#include "lang/TextTable.h"

#include <string>
#include <vector>

namespace telvan {

inline constexpr char16_t kEnterKey = 13;

// With `jumpFieldTables` on, Enter moves to the next displayed cell (wrapping to column 1 of the
// next row, and from the last row to row 1) and the key is set to 0 so the grid ignores it.
void moveOnEnter(EditorGrid& grid, char16_t& key, bool jumpFieldTables);

// A double click on the header row fits the column to its widest text while the option is on.
void fitColumnOnHeaderDoubleClick(EditorGrid& grid, int row, int column, bool doubleClickAutoSize);

// Moves the rows below `row` up one place and blanks the last row; column 0 stays.
void deleteGridRow(EditorGrid& grid, int row);

// Moves `row` and the rows below it down one place (the last row's content is lost) and blanks
// `row`, with "Y" in column 1 when `setEnable`.
void insertGridRow(EditorGrid& grid, int row, bool setEnable);

// Copies every data column of `row`, hidden ones included, into the clipboard.
void copyGridRow(const EditorGrid& grid, int row, std::vector<std::string>& clipboard);

// What pasting needs besides the grid: the texts, the boxes and the program's row clipboard.
struct PasteContext
{
    const LangStrings& strings;
    MessageBoxes& boxes;
    const std::vector<std::string>& clipboard;
};

// Pastes the clipboard into `row`, asking first when the row is in use.
void pasteGridRow(EditorGrid& grid, int row, bool copiedHere, const PasteContext& context);

} // namespace telvan

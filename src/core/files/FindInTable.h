#pragma once
// Finding a text in the cells of a table editor.
#include "files/CellTable.h"

#include <optional>
#include <string_view>

namespace telvan {

struct CellPosition
{
    int column = 0;
    int row = 0;
    bool operator==(const CellPosition&) const = default;
};

// The next cell after `from` (in row order, then column order, wrapping to the top) whose text
// holds `text`, letter case of ASCII letters ignored. Data rows from 1 and data columns from
// `firstColumn` are searched; `from` itself is searched last.
std::optional<CellPosition> findNextCell(const CellTable& table, std::string_view text,
                                         CellPosition from, int firstColumn = 1);

} // namespace telvan

namespace telvan {

// True when a search that began after `from` found `found` only by going round past the end.
inline bool searchWrapped(const CellPosition& from, const CellPosition& found)
{
    return found.row < from.row || (found.row == from.row && found.column <= from.column);
}

} // namespace telvan

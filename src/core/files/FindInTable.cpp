/*
 * Searches the data cells of a CellTable for a text, ignoring ASCII letter case. It steps one cell
 * at a time from just after a given position and wraps back to the first data cell.
 */
#include "files/FindInTable.h"

#include "base/Text.h"

#include <algorithm>

namespace telvan {

namespace {

bool holds(std::string_view haystack, std::string_view needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](char a, char b) {
                           // Each character pair is compared through the ASCII case-insensitive
                           // helper, one character long on each side.
                           return equalsIgnoreCaseAscii({&a, 1}, {&b, 1});
                       }) != haystack.end();
}

} // namespace

std::optional<CellPosition> findNextCell(const CellTable& table, std::string_view text,
                                         CellPosition from, int firstColumn)
{
    if (text.empty() || table.rows() < 2 || firstColumn >= table.columns())
        return std::nullopt;
    const int columns = table.columns() - firstColumn;
    const int cells = (table.rows() - 1) * columns;
    // Data cells are numbered row-major from 0, and an out-of-range `from` is clamped into the
    // data area. For example, with 5 columns and firstColumn 1, `from` (3,2) gives start (2−1)×4 +
    // 2 = 6.
    const int start = (std::clamp(from.row, 1, table.rows() - 1) - 1) * columns +
                      std::clamp(from.column - firstColumn, 0, columns - 1);
    // The step runs up to `cells`, so `from` itself is examined last, at the final step.
    for (int step = 1; step <= cells; ++step) {
        const int cell = (start + step) % cells;
        const CellPosition position{firstColumn + cell % columns, 1 + cell / columns};
        if (holds(table.at(position.column, position.row), text))
            return position;
    }
    return std::nullopt;
}

} // namespace telvan

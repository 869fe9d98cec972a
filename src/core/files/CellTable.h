/*
 * Holds a rectangle of strings in one row-major vector, so cell (column, row) sits at index row ×
 * columns + column. Reads and writes outside the rectangle do nothing. Whole rows can be inserted
 * or erased, which shifts every later row up or down by that many rows.
 */
#pragma once
// A rectangle of texts addressed by logical column and row.
#include <cstddef>
#include <string>
#include <vector>

namespace telvan {

class CellTable
{
public:
    CellTable() = default;
    // The vector is sized columns × rows in int arithmetic; for example, 3 columns by 513 rows
    // gives 1,539 empty strings.
    CellTable(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows))
    {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Out-of-range cells read as empty and are never written.
    const std::string& at(int column, int row) const
    {
        // A function-local static lets an out-of-range read return a reference that outlives the
        // call.
        static const std::string kEmpty;
        return contains(column, row) ? cells_[index(column, row)] : kEmpty;
    }
    void set(int column, int row, std::string text)
    {
        if (contains(column, row))
            cells_[index(column, row)] = std::move(text);
    }
    bool contains(int column, int row) const
    {
        return column >= 0 && column < columns_ && row >= 0 && row < rows_;
    }
    // Rows come and go whole; the table keeps its columns.
    void insertRows(int row, int count)
    {
        if (row < 0 || row > rows_ || count <= 0)
            return;
        // The new cells go in at the start of `row`, so they come before it; `row == rows_`
        // appends them at the end.
        cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(index(0, row)),
                      static_cast<std::size_t>(count * columns_), std::string());
        rows_ += count;
    }
    void eraseRows(int row, int count)
    {
        // The erased span must lie wholly inside the table; a span that runs past the last row
        // erases nothing.
        if (row < 0 || count <= 0 || row + count > rows_)
            return;
        const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, row));
        cells_.erase(first, first + static_cast<std::ptrdiff_t>(count * columns_));
        rows_ -= count;
    }
    // The defaulted comparison covers both dimensions and every cell text.
    bool operator==(const CellTable&) const = default;

private:
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column);
    }

    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::string> cells_;
};

} // namespace telvan

#include "files/FindInTable.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

TEST(FindInTableTest, NextMatchInRowOrderWrappingToTheTop)
{
    CellTable table(4, 6);   // row 0 is the header, column 0 the row numbers
    table.set(0, 2, "Zone"); // never searched
    table.set(3, 1, "Zone 1 temperature");
    table.set(1, 3, "zone 3");
    table.set(2, 5, "ZONE");
    EXPECT_EQ(findNextCell(table, "zone", {1, 1}), (CellPosition{3, 1}));
    EXPECT_EQ(findNextCell(table, "zone", {3, 1}), (CellPosition{1, 3}));
    EXPECT_EQ(findNextCell(table, "zone", {1, 3}), (CellPosition{2, 5}));
    EXPECT_EQ(findNextCell(table, "zone", {2, 5}), (CellPosition{3, 1}));   // wraps
    EXPECT_EQ(findNextCell(table, "ZONE 3", {2, 5}), (CellPosition{1, 3})); // alone, found again
    EXPECT_EQ(findNextCell(table, "nothing", {1, 1}), std::nullopt);
    EXPECT_EQ(findNextCell(table, "", {1, 1}), std::nullopt);
}

} // namespace
} // namespace telvan

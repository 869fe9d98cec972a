#pragma once
// The grid of the DMX defaults editor: its columns, and its rows as a table of cells.
#include "files/CellTable.h"
#include "files/DmxDefaultsFile.h"
#include "files/TableColumn.h"

#include <span>
#include <vector>

namespace telvan {

inline constexpr int kDmxChannelColumn = 0;
inline constexpr int kDmxValueColumn = 1;
inline constexpr int kDmxMnemonicColumn = 2;

std::span<const TableColumn> dmxColumns();

// Row 0 is the header row; row n holds channel n, its number in column 0.
CellTable dmxTable(const std::vector<DmxChannelRow>& rows);
std::vector<DmxChannelRow> dmxRows(const CellTable& table);

} // namespace telvan

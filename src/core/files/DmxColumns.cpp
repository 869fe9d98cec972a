/*
 * Describes the three columns of the DMX defaults grid and converts between channel rows and a
 * cell table whose row 0 is the header. dmxTable and dmxRows undo each other for the value and
 * mnemonic columns. The channel column is rebuilt from the row number on the way in and ignored on
 * the way out.
 */
#include "files/DmxColumns.h"

#include "lang/MessageId.h"

#include <array>

namespace telvan {

namespace {

// Column headers are consecutive message ids after `first`, so offset 2 names the third column's
// header.
constexpr int header(Msg first, int offset)
{
    return static_cast<int>(first) + offset;
}

constexpr std::array<TableColumn, 3> kDmxColumns = {{
    {.header = header(Msg::DmxChannelHeader, 0), .width = 100, .colour = 0xF0F0F0},
    {.header = header(Msg::DmxChannelHeader, 1),
     .width = 100,
     .hint = static_cast<int>(Msg::DmxValueColumnHint),
     .attribute = dmxdefaults::kDefaultValue},
    {.header = header(Msg::DmxChannelHeader, 2),
     .width = 250,
     .hint = static_cast<int>(Msg::DmxMnemonicColumnHint),
     .attribute = dmxdefaults::kMnemonic},
}};

} // namespace

std::span<const TableColumn> dmxColumns()
{
    return kDmxColumns;
}

CellTable dmxTable(const std::vector<DmxChannelRow>& rows)
{
    CellTable table(static_cast<int>(kDmxColumns.size()), static_cast<int>(rows.size()) + 1);
    for (std::size_t channel = 0; channel < rows.size(); ++channel) {
        // Channel index 0 goes to row 1 and is shown as "1", below the header row.
        const int row = static_cast<int>(channel) + 1;
        table.set(kDmxChannelColumn, row, std::to_string(row));
        table.set(kDmxValueColumn, row, rows[channel].defaultValue);
        table.set(kDmxMnemonicColumn, row, rows[channel].mnemonic);
    }
    return table;
}

std::vector<DmxChannelRow> dmxRows(const CellTable& table)
{
    // A table holding only the header row, or no rows at all, gives no channels.
    std::vector<DmxChannelRow> rows(static_cast<std::size_t>(std::max(0, table.rows() - 1)));
    for (std::size_t channel = 0; channel < rows.size(); ++channel) {
        const int row = static_cast<int>(channel) + 1;
        rows[channel] = {table.at(kDmxValueColumn, row), table.at(kDmxMnemonicColumn, row)};
    }
    return rows;
}

} // namespace telvan

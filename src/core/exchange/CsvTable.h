#pragma once
// The table editors' tables as spreadsheets keep them: CSV (RFC 4180, UTF-8) with one header line
// naming each column by the attribute the project file stores it under, so that a file does not
// depend on the language.
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

enum class CsvTableKind { Read, Write, Dmx };

// The CSV of an access table, and the access table of a CSV (the Read table for none of the two).
CsvTableKind csvTableKind(AccessTableKind kind);
AccessTableKind accessTableKind(CsvTableKind kind);

// The columns of a table's CSV, in order: every stored attribute, the hidden ones included.
std::vector<std::string> csvColumns(CsvTableKind kind);
// The place of `attribute` among csvColumns(kind); nothing when the table has no such column.
std::optional<std::size_t> csvColumnIndex(CsvTableKind kind, std::string_view attribute);

// The rules of an access table as the file keeps them (up to the first blank Slave ID).
std::string exportAccessCsv(const CellTable& table, AccessTableKind kind);
std::string exportDmxCsv(const std::vector<DmxChannelRow>& rows);
// Any rows as CSV, every field quoted and guarded against a spreadsheet's formulas.
std::string csvDocument(const std::vector<std::vector<std::string>>& rows);

// A line of the file that was not taken, and why.
struct CsvRefusal
{
    int line = 0; // the line the record starts on, from 1
    std::string column;
    std::string value; // cut to a readable length
    std::string reason;
    // For a row that fails the table's checks: the check's problem, worded when reported.
    std::optional<Problem> problem = {};
};

// Why a line was refused, in the user's language where the table's checks said it.
std::string refusalReason(const CsvRefusal& refusal, const LangStrings& strings);

struct CsvImport
{
    // The records taken, each with one text per column of csvColumns, in that order.
    std::vector<std::vector<std::string>> rows;
    // The line of the file each of `rows` starts on, from 1.
    std::vector<int> lines;
    std::vector<CsvRefusal> refused;
    // Header names that match no column; their values are ignored.
    std::vector<std::string> unknownColumns;
    // For DMX defaults with a Channel column: the channel of each row of `rows`, from 1. Empty
    // when the file has no such column and rows go to the channels in order.
    std::vector<int> channels;
    // Which columns of csvColumns the header names.
    std::vector<bool> presentColumns;
    // What makes the whole file unusable (not CSV, more rows than the table holds).
    std::optional<Problem> failure;
    char separator = ',';

    bool usable() const { return !failure && refused.empty(); }
};

// Reads what spreadsheets write: a comma or semicolon separator (the one the header line uses),
// quoted fields with separators, quotes and line breaks inside, a UTF-8 byte-order mark, UTF-8 or
// Windows-1252 text, CR LF or LF. Columns are matched by name without case, in any order; a
// column the file lacks takes the value a new row has, but a file without Slave_ID (or one
// naming none of the table's columns) is refused whole. At most `maxRows` records. A line is
// refused when it holds a character a project file cannot hold or when its row fails the table's
// checks; lines count as a text editor counts them. A cell that an export guarded against formulas
// comes back as it was.
// A slave profile's rows name no slave and no place in the data area: read as `ProfileRows`, a
// file without Slave_ID is taken and the rows are checked only once they are placed.
enum class CsvRows { TableRules, ProfileRows };
CsvImport parseTableCsv(std::string_view bytes, CsvTableKind kind, std::size_t maxRows,
                        CsvRows rows = CsvRows::TableRules);

// What an import read, for the user: the row count, each refused line and each unknown column.
std::string importReport(const CsvImport& import, const LangStrings& strings);

// The imported rows as the table: the first rows filled in order, the rest blank.
CellTable accessTableFromCsv(const CsvImport& import, AccessTableKind kind);
// `table` with the imported rows after its rules; rows beyond the table's end are left out.
CellTable accessTableAppending(CellTable table, const CsvImport& import, AccessTableKind kind);
// With a Channel column each row sets its channel (the columns the file has) and the channels
// the file does not name keep their values in `current`; without one the rows fill the channels in
// order and the rest are "0" and empty. As many rows as `current`.
std::vector<DmxChannelRow> dmxRowsFromCsv(const CsvImport& import,
                                          const std::vector<DmxChannelRow>& current);

// The header of the DMX defaults' channel column, which an export writes first.
inline constexpr const char* kCsvChannelColumn = "Channel";

// Cells as spreadsheets put them on the clipboard: one line a row, a tab between cells, a cell
// with a tab, a line break or a quote in quotes.
std::string toTabSeparated(const std::vector<std::vector<std::string>>& rows);
std::vector<std::vector<std::string>> fromTabSeparated(std::string_view text);

// True when the cells are a spreadsheet's header line rather than data: at least two cells, and
// every cell that is not blank names a column (one of `names`, blanks and letter case aside).
bool isHeaderLine(const std::vector<std::string>& cells, const std::vector<std::string>& names);

} // namespace telvan

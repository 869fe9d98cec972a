/*
 * Converts the editor's access tables and DMX rows to and from CSV and tab-separated text. Export
 * writes a header of attribute names, quotes every field and puts an apostrophe before
 * formula-like cells. Import goes through readCsvRecords and matches header names to columns
 * regardless of case. It then builds each row from blank defaults, strips the apostrophe guards,
 * respells list values and records refused lines with the lines they came from. parseTableCsv
 * produces a CsvImport, which accessTableFromCsv, accessTableAppending or dmxRowsFromCsv apply to
 * a table, and which importReport summarises.
 */
#include "exchange/CsvTable.h"

#include "exchange/CsvRecords.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"

#include <algorithm>
#include <memory>

namespace telvan {

namespace {

// The text a new row holds under `attribute`: what a row inserted in the editor holds.
std::string blankCell(CsvTableKind kind, const std::string& attribute)
{
    // DMX rows get "0" as their default value and access rows get "Y" under Enable; every other
    // cell is empty.
    if (kind == CsvTableKind::Dmx)
        return attribute == dmxdefaults::kDefaultValue ? "0" : "";
    return attribute == access::kEnable ? "Y" : "";
}

std::string quotedField(std::string_view text)
{
    // Every field is quoted and inner quotes are doubled, so a"b becomes "a""b". Separators and
    // line breaks inside a field then need no other handling.
    std::string field = "\"";
    for (char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + "\"";
}

std::string csvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t index = 0; index < fields.size(); ++index)
        line += (index == 0 ? "" : ",") + quotedField(fields[index]);
    // Each line ends in CR LF and uses commas, whatever separator an imported file had.
    return line + "\r\n";
}

// True when a spreadsheet would take the cell for a formula: it begins with =, +, -, @, a tab
// or a carriage return (a plain integer such as -5 stays a number), or it is such a cell
// already guarded with an apostrophe.
bool needsFormulaGuard(std::string_view text)
{
    if (text.empty())
        return false;
    // Looks past one apostrophe per call, so '=1 counts as guarded too. Exporting '=1 adds one
    // more apostrophe, and unguardedCell removes exactly one, so the cell comes back unchanged.
    if (text.front() == '\'')
        return needsFormulaGuard(text.substr(1));
    if (std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return false;
    // A leading sign on a valid integer needs no guard: "-5" stays as it is, while "-5x" or
    // "=SUM(A1)" get the apostrophe.
    return !parseInteger(text).has_value();
}

// An apostrophe in front makes a spreadsheet show the cell as text.
std::string guardedCell(const std::string& text)
{
    return needsFormulaGuard(text) ? "'" + text : text;
}

std::string unguardedCell(std::string text)
{
    // The apostrophe is removed only before formula-like text, so "'abc" keeps it, since
    // guardedCell would never have added one there.
    if (!text.empty() && text.front() == '\'' &&
        needsFormulaGuard(std::string_view(text).substr(1)))
        text.erase(0, 1);
    return text;
}

// For each column of csvColumns, the words its list offers ("Holding Register", "Y"); empty for a
// column typed freely or picked from numbers.
std::vector<std::vector<std::string>> listWordsOfColumns(CsvTableKind kind,
                                                         const std::vector<std::string>& columns)
{
    std::vector<std::vector<std::string>> words(columns.size());
    if (kind == CsvTableKind::Dmx)
        return words;
    // Looks up each CSV attribute in the access layout; an unknown name gets ItemList::None and so
    // an empty list.
    const AccessTableKind table = accessTableKind(kind);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const int index = accessColumnOf(table, columns[column].c_str());
        const ItemList list = index < 0
                                  ? ItemList::None
                                  : accessColumns(table)[static_cast<std::size_t>(index)].items;
        // Positions and StartBits offer numbers, so those cells are left as typed rather than
        // matched as words.
        if (list != ItemList::Positions && list != ItemList::StartBits)
            words[column] = columnItems(list);
    }
    return words;
}

// A cell the table picks from a list, written as the list writes it ("HOLDING REGISTER" becomes
// "Holding Register"); any other text as it stands.
std::string spelledAsTheList(std::string text, const std::vector<std::string>& words)
{
    const std::string_view trimmed = trimView(text);
    // Compares the trimmed text regardless of ASCII case. A match returns the list's own spelling
    // without the surrounding blanks, while no match returns the original text, blanks included.
    for (const std::string& word : words)
        if (!word.empty() && equalsIgnoreCaseAscii(word, trimmed))
            return word;
    return text;
}

} // namespace

CsvTableKind csvTableKind(AccessTableKind kind)
{
    return kind == AccessTableKind::Read ? CsvTableKind::Read : CsvTableKind::Write;
}

AccessTableKind accessTableKind(CsvTableKind kind)
{
    // Every kind other than Write, Dmx included, maps to Read.
    return kind == CsvTableKind::Write ? AccessTableKind::Write : AccessTableKind::Read;
}

std::optional<std::size_t> csvColumnIndex(CsvTableKind kind, std::string_view attribute)
{
    const std::vector<std::string> columns = csvColumns(kind);
    const auto found = std::find(columns.begin(), columns.end(), attribute);
    if (found == columns.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - columns.begin());
}

std::vector<std::string> csvColumns(CsvTableKind kind)
{
    if (kind == CsvTableKind::Dmx)
        return {dmxdefaults::kDefaultValue, dmxdefaults::kMnemonic};
    std::vector<std::string> columns;
    // The row number column has no attribute and is left out, so CSV column i is the i-th column
    // of the layout that has an attribute.
    for (const TableColumn& column : accessColumns(accessTableKind(kind)))
        if (column.attribute)
            columns.emplace_back(column.attribute);
    return columns;
}

std::string exportAccessCsv(const CellTable& table, AccessTableKind kind)
{
    const std::vector<std::string> columns = csvColumns(csvTableKind(kind));
    std::string text = csvLine(columns);
    // Only the rules are exported, rows 1 to accessRuleCount. Each field is looked up by
    // attribute, so the CSV order follows csvColumns.
    const int rules = accessRuleCount(table, kind);
    for (int row = 1; row <= rules; ++row) {
        std::vector<std::string> fields;
        for (const std::string& attribute : columns)
            fields.push_back(guardedCell(table.at(accessColumnOf(kind, attribute.c_str()), row)));
        text += csvLine(fields);
    }
    return text;
}

// Guards and quotes every field of every row, header row included.
std::string csvDocument(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const std::vector<std::string>& fields : rows) {
        std::vector<std::string> guarded;
        guarded.reserve(fields.size());
        for (const std::string& field : fields)
            guarded.push_back(guardedCell(field));
        text += csvLine(guarded);
    }
    return text;
}

std::string exportDmxCsv(const std::vector<DmxChannelRow>& rows)
{
    std::vector<std::string> header = csvColumns(CsvTableKind::Dmx);
    // The channel column comes first and counts from 1. Import recognises it by name and does not
    // treat it as a data column.
    header.insert(header.begin(), kCsvChannelColumn);
    std::string text = csvLine(header);
    for (std::size_t channel = 0; channel < rows.size(); ++channel)
        text += csvLine({std::to_string(channel + 1), guardedCell(rows[channel].defaultValue),
                         guardedCell(rows[channel].mnemonic)});
    return text;
}

namespace {

// The column without which an import would only blank the table: the rules end at the first
// blank Slave ID.
bool requiredColumn(CsvTableKind kind, const std::string& column)
{
    return kind != CsvTableKind::Dmx && column == access::kSlaveId;
}

// The rows that fail the table's checks, each refused at the line it came from.
void refuseRowsThatFailChecks(CsvTableKind kind, const std::vector<int>& lines, CsvImport& import)
{
    std::vector<Problem> problems;
    if (kind == CsvTableKind::Dmx) {
        std::vector<DmxChannelRow> rows;
        // Each DMX row holds exactly the two csvColumns fields: default value, then mnemonic.
        for (const std::vector<std::string>& row : import.rows)
            rows.push_back({row[0], row[1]});
        problems = dmxRowProblems(rows, false);
    } else {
        // The other table stays empty: it has no rules to check.
        AccessTables tables;
        tables.table(accessTableKind(kind)) = accessTableFromCsv(import, accessTableKind(kind));
        problems = accessTableProblems(tables, false);
    }
    const std::vector<std::string> columns = csvColumns(kind);
    for (Problem& problem : problems) {
        // problem.row counts from 1, like grid rows, so row 1 maps to import.rows[0]; problems
        // past the imported rows are ignored.
        const auto row = static_cast<std::size_t>(problem.row - 1);
        if (row >= import.rows.size())
            continue;
        const auto column = std::find(columns.begin(), columns.end(), problem.attribute);
        // The refused value is the imported cell under the problem's attribute, or empty when that
        // attribute is not a CSV column.
        const std::string value =
            column == columns.end()
                ? std::string()
                : import.rows[row][static_cast<std::size_t>(column - columns.begin())];
        import.refused.push_back(
            {lines[row], problem.attribute, shortenForMessage(value), {}, std::move(problem)});
    }
    // A stable sort by line keeps the refusals of any one line in the order they were added.
    std::stable_sort(import.refused.begin(), import.refused.end(),
                     [](const CsvRefusal& a, const CsvRefusal& b) { return a.line < b.line; });
}

} // namespace

CsvImport parseTableCsv(std::string_view bytes, CsvTableKind kind, std::size_t maxRows,
                        CsvRows rowsRead)
{
    CsvImport import;
    CsvRecords records = readCsvRecords(bytes);
    import.separator = records.separator;
    if (records.failure) {
        import.failure = std::move(records.failure);
        return import;
    }

    // Header names to columns, by name without case.
    const std::vector<std::string> columns = csvColumns(kind);
    // records.rows holds at least the header here, because readCsvRecords sets a failure when
    // there is no record.
    const std::vector<std::string>& header = records.rows.front();
    std::vector<int> columnOfField(header.size(), -1);
    std::vector<bool> present(columns.size(), false);
    std::optional<std::size_t> channelField;
    for (std::size_t field = 0; field < header.size(); ++field) {
        // Only the first header cell named as the channel column counts as the channel. A later
        // one is matched against the data columns and ends up as unknown.
        if (kind == CsvTableKind::Dmx && !channelField &&
            equalsIgnoreCaseAscii(trimView(header[field]), kCsvChannelColumn)) {
            channelField = field;
            continue;
        }
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const std::string& c) {
            return equalsIgnoreCaseAscii(c, trimView(header[field]));
        });
        // Two header cells with the same name map to the same column, and the later field's value
        // wins because fields are applied left to right.
        if (found == columns.end()) {
            import.unknownColumns.push_back(shortenForMessage(header[field]));
        } else {
            columnOfField[field] = static_cast<int>(found - columns.begin());
            present[static_cast<std::size_t>(found - columns.begin())] = true;
        }
    }
    import.presentColumns = present;
    // An import with no recognised column fails, naming the first two expected columns as
    // examples.
    if (std::find(present.begin(), present.end(), true) == present.end()) {
        import.failure =
            Problem{.message = Msg::CsvNoKnownColumn, .value = columns.front() + ", " + columns[1]};
        return import;
    }
    // Only table-rule imports need the Slave ID column; other kinds of import accept a file
    // without it.
    for (std::size_t column = 0; column < columns.size(); ++column)
        if (rowsRead == CsvRows::TableRules && requiredColumn(kind, columns[column]) &&
            !present[column]) {
            import.failure = Problem{.message = Msg::CsvMissingColumn, .value = columns[column]};
            return import;
        }
    // The header is not counted, so with maxRows 512 a file of 513 data records fails.
    if (records.rows.size() - 1 > maxRows) {
        import.failure = Problem{.message = Msg::CsvTooManyRows, .value = std::to_string(maxRows)};
        return import;
    }
    std::vector<int> rowLines;
    // Indexed by channel number 1 to maxRows, each entry holds the line where that channel first
    // appeared; 0 means the channel has not been seen yet.
    std::vector<int> lineOfChannel(maxRows + 1, 0);
    const std::vector<std::vector<std::string>> listWords = listWordsOfColumns(kind, columns);
    // What a new row holds: a column the file lacks keeps it.
    std::vector<std::string> blankRow;
    for (const std::string& column : columns)
        blankRow.push_back(blankCell(kind, column));
    for (std::size_t record = 1; record < records.rows.size(); ++record) {
        std::vector<std::string>& fields = records.rows[record];
        const int line = records.lines[record];
        // A record with more or fewer fields than the header is refused whole, citing its first
        // field and counts such as "3 / 4".
        if (fields.size() != header.size()) {
            import.refused.push_back(
                {line,
                 {},
                 fields.empty() ? std::string() : shortenForMessage(fields.front()),
                 {},
                 Problem {
                     .message = Msg::CsvFieldCount,
                     .value = std::to_string(fields.size()) + " / " + std::to_string(header.size())
                 }});
            continue;
        }
        std::vector<std::string> row = blankRow;
        bool refused = false;
        for (std::size_t field = 0; field < fields.size() && !refused; ++field) {
            if (columnOfField[field] < 0)
                continue;
            const std::string& column = columns[static_cast<std::size_t>(columnOfField[field])];
            // A character XML cannot hold refuses the whole row before anything reaches the table.
            // This refusal carries a text reason instead of a Problem.
            if (const std::optional<UnsafeCharacter> unsafe =
                    findXmlUnsafeCharacter(fields[field])) {
                import.refused.push_back({line, column, shortenForMessage(fields[field]),
                                          "the " + column + " value holds " + unsafe->description +
                                              ", which a project file cannot hold"});
                refused = true;
                break;
            }
            const auto target = static_cast<std::size_t>(columnOfField[field]);
            // The guard comes off before respelling, so a cell exported as '-x comes back as -x,
            // and "holding register" becomes "Holding Register".
            row[target] =
                spelledAsTheList(unguardedCell(std::move(fields[field])), listWords[target]);
        }
        if (refused)
            continue;
        if (channelField) {
            const std::string& text = fields[*channelField];
            // The channel must be an integer from 1 to maxRows; empty or non-numeric text parses
            // to 0 and is refused.
            const std::int32_t channel = parseIntegerOr(trimView(text), 0);
            if (channel < 1 || static_cast<std::size_t>(channel) > maxRows) {
                import.refused.push_back(
                    {line, kCsvChannelColumn, shortenForMessage(text), {}, Problem {
                         .message = Msg::CsvChannelRange,
                         .value = std::to_string(maxRows)
                     }});
                continue;
            }
            // A channel that appeared before refuses this row, naming the line of its first use.
            if (const int first = lineOfChannel[static_cast<std::size_t>(channel)]; first != 0) {
                import.refused.push_back(
                    {line, kCsvChannelColumn, shortenForMessage(text), {}, Problem {
                         .message = Msg::CsvChannelTwice,
                         .value = std::to_string(first)
                     }});
                continue;
            }
            lineOfChannel[static_cast<std::size_t>(channel)] = line;
            import.channels.push_back(channel);
        }
        import.rows.push_back(std::move(row));
        // rowLines stays parallel to import.rows, so problems found by row number can be traced
        // back to file lines.
        rowLines.push_back(line);
    }
    // Only table-rule imports are run through the table's checks.
    if (rowsRead == CsvRows::TableRules)
        refuseRowsThatFailChecks(kind, rowLines, import);
    import.lines = std::move(rowLines);
    return import;
}

std::string toTabSeparated(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t cell = 0; cell < row.size(); ++cell) {
            const std::string value = guardedCell(row[cell]);
            // Guards first, then quotes only values holding a tab, line break or quote, so plain
            // values stay bare as spreadsheets paste them.
            const bool quote = value.find_first_of("\t\r\n\"") != std::string::npos;
            text += (cell == 0 ? "" : "\t") + (quote ? quotedField(value) : value);
        }
        text += "\n";
    }
    return text;
}

std::vector<std::vector<std::string>> fromTabSeparated(std::string_view text)
{
    std::vector<std::vector<std::string>> rows = tabSeparatedRecords(text);
    // Removes the apostrophe guards that toTabSeparated adds.
    for (std::vector<std::string>& row : rows)
        for (std::string& cell : row)
            cell = unguardedCell(std::move(cell));
    return rows;
}

bool isHeaderLine(const std::vector<std::string>& cells, const std::vector<std::string>& names)
{
    // Blank cells are skipped. Any other cell that matches none of the names rejects the line, and
    // at least two named cells are needed, so a lone matching cell is not taken as a header.
    int named = 0;
    for (const std::string& cell : cells) {
        const std::string_view text = trimView(cell);
        if (text.empty())
            continue;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                return equalsIgnoreCaseAscii(trimView(name), text);
            }))
            return false;
        ++named;
    }
    return named >= 2;
}

std::string refusalReason(const CsvRefusal& refusal, const LangStrings& strings)
{
    // Refusals that hold a Problem are described through the language strings; the others carry a
    // ready-made reason text.
    return refusal.problem ? describe(*refusal.problem, strings) : refusal.reason;
}

std::string importReport(const CsvImport& import, const LangStrings& strings)
{
    // Starts with the count of accepted rows, then adds one line per refusal with its file line
    // and value, then one line per unknown column.
    std::string report = strings[Msg::ImportRowsRead] + std::to_string(import.rows.size());
    for (const CsvRefusal& refusal : import.refused)
        report += "\n" + strings[Msg::ImportRefusedLine] + std::to_string(refusal.line) + " (\"" +
                  refusal.value + "\"): " + refusalReason(refusal, strings);
    for (const std::string& column : import.unknownColumns)
        report += "\n" + strings[Msg::ImportUnknownColumn] + column;
    return report;
}

CellTable accessTableFromCsv(const CsvImport& import, AccessTableKind kind)
{
    return accessTableAppending(blankAccessTable(kind), import, kind);
}

CellTable accessTableAppending(CellTable table, const CsvImport& import, AccessTableKind kind)
{
    // The table's column of each CSV column, looked up once.
    std::vector<int> tableColumns;
    for (const std::string& column : csvColumns(csvTableKind(kind)))
        tableColumns.push_back(accessColumnOf(kind, column.c_str()));
    // New rules follow the table's existing ones: with 10 rules, the first imported row lands at
    // grid row 11. Rows that would go past kAccessRuleRows (512) are dropped.
    const int first = accessRuleCount(table, kind) + 1;
    for (std::size_t row = 0; row < import.rows.size(); ++row) {
        const int target = first + static_cast<int>(row);
        if (target > kAccessRuleRows)
            break;
        // The columns of import.rows follow csvColumns, which tableColumns maps to grid columns.
        for (std::size_t column = 0; column < tableColumns.size(); ++column)
            table.set(tableColumns[column], target, import.rows[row][column]);
    }
    return table;
}

std::vector<DmxChannelRow> dmxRowsFromCsv(const CsvImport& import,
                                          const std::vector<DmxChannelRow>& current)
{
    // Without a channel column, rows fill channels by position from channel 1, and every other
    // channel is reset to its defaults. Rows beyond the current channel count are dropped.
    if (import.channels.empty()) {
        std::vector<DmxChannelRow> rows(current.size());
        for (std::size_t row = 0; row < import.rows.size() && row < rows.size(); ++row)
            rows[row] = {import.rows[row][0], import.rows[row][1]};
        return rows;
    }
    // With channel numbers, each row overwrites only its own channel and only the columns the file
    // had, so other channels and absent columns keep their current values.
    std::vector<DmxChannelRow> rows = current;
    for (std::size_t row = 0; row < import.rows.size() && row < import.channels.size(); ++row) {
        const auto channel = static_cast<std::size_t>(import.channels[row]);
        // A channel past the current count, such as 400 when 256 channels are listed, is skipped.
        if (channel < 1 || channel > rows.size())
            continue;
        DmxChannelRow& target = rows[channel - 1];
        if (import.presentColumns.at(0))
            target.defaultValue = import.rows[row][0];
        if (import.presentColumns.at(1))
            target.mnemonic = import.rows[row][1];
    }
    return rows;
}

} // namespace telvan

#include "exchange/CsvTable.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"
#include "editors/ModbusAccessNames.h"

#include <csv.h>

#include <algorithm>
#include <memory>

namespace telvan {

namespace {

AccessTableKind accessKind(CsvTableKind kind)
{
    return kind == CsvTableKind::Write ? AccessTableKind::Write : AccessTableKind::Read;
}

// The text a new row holds under `attribute`: what a row inserted in the editor holds.
std::string blankCell(CsvTableKind kind, const std::string& attribute)
{
    if (kind == CsvTableKind::Dmx)
        return attribute == dmxdefaults::kDefaultValue ? "0" : "";
    return attribute == access::kEnable ? "Y" : "";
}

std::string quotedField(std::string_view text)
{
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
    return line + "\r\n";
}

bool validUtf8(std::string_view text)
{
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || index + length > text.size())
            return false;
        for (std::size_t next = 1; next < length; ++next)
            if ((static_cast<unsigned char>(text[index + next]) & 0xC0) != 0x80)
                return false;
        index += length;
    }
    return true;
}

// The separator the header line uses: the one of ',' and ';' it holds more of outside quotes.
char detectSeparator(std::string_view text)
{
    int commas = 0;
    int semicolons = 0;
    bool inQuotes = false;
    for (char c : text) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == '\n' || c == '\r'))
            break;
        else if (!inQuotes && c == ',')
            ++commas;
        else if (!inQuotes && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// Collects records from libcsv's callbacks, with the line each starts on.
struct Records
{
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
    std::vector<std::string> current;
    int line = 1;
    int currentLine = 1;

    static void field(void* data, std::size_t size, void* self)
    {
        auto& records = *static_cast<Records*>(self);
        const std::string_view text(static_cast<const char*>(data), data ? size : 0);
        if (records.current.empty())
            records.currentLine = records.line;
        records.current.emplace_back(text);
        records.line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    static void record(int, void* self)
    {
        auto& records = *static_cast<Records*>(self);
        if (records.current.empty())
            records.currentLine = records.line;
        records.rows.push_back(std::move(records.current));
        records.lines.push_back(records.currentLine);
        records.current.clear();
        ++records.line;
    }
};

int neverSpace(unsigned char)
{
    return 0; // blanks around a value are part of it
}

} // namespace

std::vector<std::string> csvColumns(CsvTableKind kind)
{
    if (kind == CsvTableKind::Dmx)
        return {dmxdefaults::kDefaultValue, dmxdefaults::kMnemonic};
    std::vector<std::string> columns;
    for (const AccessColumn& column : accessColumns(accessKind(kind)))
        if (column.attribute)
            columns.emplace_back(column.attribute);
    return columns;
}

std::string exportAccessCsv(const CellTable& table, AccessTableKind kind)
{
    const CsvTableKind csvKind =
        kind == AccessTableKind::Read ? CsvTableKind::Read : CsvTableKind::Write;
    const std::vector<std::string> columns = csvColumns(csvKind);
    std::string text = csvLine(columns);
    const int rules = accessRuleCount(table, kind);
    for (int row = 1; row <= rules; ++row) {
        std::vector<std::string> fields;
        for (const std::string& attribute : columns)
            fields.push_back(table.at(accessColumnOf(kind, attribute.c_str()), row));
        text += csvLine(fields);
    }
    return text;
}

std::string exportDmxCsv(const std::vector<DmxChannelRow>& rows)
{
    std::string text = csvLine(csvColumns(CsvTableKind::Dmx));
    for (const DmxChannelRow& row : rows)
        text += csvLine({row.defaultValue, row.mnemonic});
    return text;
}

CsvImport parseTableCsv(std::string_view bytes, CsvTableKind kind, std::size_t maxRows)
{
    CsvImport import;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string converted;
    if (!validUtf8(bytes)) {
        converted = convertToUtf8(bytes, "WINDOWS-1252");
        bytes = converted;
    }
    import.separator = detectSeparator(bytes);

    csv_parser parser{};
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(import.separator));
    csv_set_space_func(&parser, neverSpace);
    Records records;
    if (csv_parse(&parser, bytes.data(), bytes.size(), Records::field, Records::record, &records) !=
            bytes.size() ||
        csv_fini(&parser, Records::field, Records::record, &records) != 0) {
        import.failure = std::string("not CSV: ") + csv_strerror(csv_error(&parser)) +
                         " near line " + std::to_string(records.line);
        return import;
    }
    if (records.rows.empty()) {
        import.failure = "the file has no header line";
        return import;
    }

    // Header names to columns, by name without case.
    const std::vector<std::string> columns = csvColumns(kind);
    const std::vector<std::string>& header = records.rows.front();
    std::vector<int> columnOfField(header.size(), -1);
    for (std::size_t field = 0; field < header.size(); ++field) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&](const std::string& c) {
            return equalsIgnoreCaseAscii(c, trimView(header[field]));
        });
        if (found == columns.end())
            import.unknownColumns.push_back(header[field]);
        else
            columnOfField[field] = static_cast<int>(found - columns.begin());
    }
    if (records.rows.size() - 1 > maxRows) {
        import.failure = "more rows than the table holds: " + std::to_string(maxRows);
        return import;
    }
    for (std::size_t record = 1; record < records.rows.size(); ++record) {
        const std::vector<std::string>& fields = records.rows[record];
        if (fields.size() != header.size()) {
            import.refused.push_back({records.lines[record],
                                      {},
                                      fields.empty() ? std::string() : fields.front(),
                                      "the line has " + std::to_string(fields.size()) +
                                          " fields, the header " + std::to_string(header.size())});
            continue;
        }
        std::vector<std::string> row(columns.size());
        for (std::size_t column = 0; column < columns.size(); ++column)
            row[column] = blankCell(kind, columns[column]);
        for (std::size_t field = 0; field < fields.size(); ++field)
            if (columnOfField[field] >= 0)
                row[static_cast<std::size_t>(columnOfField[field])] = fields[field];
        import.rows.push_back(std::move(row));
    }
    return import;
}

std::string toTabSeparated(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t cell = 0; cell < row.size(); ++cell) {
            const std::string& value = row[cell];
            const bool quote = value.find_first_of("\t\r\n\"") != std::string::npos;
            text += (cell == 0 ? "" : "\t") + (quote ? quotedField(value) : value);
        }
        text += "\n";
    }
    return text;
}

std::vector<std::vector<std::string>> fromTabSeparated(std::string_view text)
{
    csv_parser parser{};
    csv_init(&parser, 0);
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, csv_free);
    csv_set_delim(&parser, '\t');
    csv_set_space_func(&parser, neverSpace);
    Records records;
    csv_parse(&parser, text.data(), text.size(), Records::field, Records::record, &records);
    csv_fini(&parser, Records::field, Records::record, &records);
    return std::move(records.rows);
}

std::string importReport(const CsvImport& import, const LangStrings& strings)
{
    std::string report = strings[Msg::ImportRowsRead] + std::to_string(import.rows.size());
    for (const CsvRefusal& refusal : import.refused)
        report += "\n" + strings[Msg::ImportRefusedLine] + std::to_string(refusal.line) + " (\"" +
                  refusal.value + "\"): " + refusal.reason;
    for (const std::string& column : import.unknownColumns)
        report += "\n" + strings[Msg::ImportUnknownColumn] + column;
    return report;
}

CellTable accessTableFromCsv(const CsvImport& import, AccessTableKind kind)
{
    CellTable table = blankAccessTable(kind);
    const std::vector<std::string> columns =
        csvColumns(kind == AccessTableKind::Read ? CsvTableKind::Read : CsvTableKind::Write);
    for (std::size_t row = 0; row < import.rows.size(); ++row)
        for (std::size_t column = 0; column < columns.size(); ++column)
            table.set(accessColumnOf(kind, columns[column].c_str()), static_cast<int>(row) + 1,
                      import.rows[row][column]);
    return table;
}

std::vector<DmxChannelRow> dmxRowsFromCsv(const CsvImport& import, std::size_t channels)
{
    std::vector<DmxChannelRow> rows(channels);
    for (std::size_t row = 0; row < import.rows.size() && row < channels; ++row)
        rows[row] = {import.rows[row][0], import.rows[row][1]};
    return rows;
}

} // namespace telvan

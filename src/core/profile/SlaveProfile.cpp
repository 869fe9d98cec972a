/*
 * Reads a profile file into its header fields and CSV rows for one access table, and writes chosen
 * table rows back out as a profile document. Both directions follow the table's CSV column list
 * and blank the Slave_ID, Position and Bit columns, which placeProfile fills in later. Header
 * values go through headerValue both when read and when written.
 */
#include "profile/SlaveProfile.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"
#include "files/ModbusAccessNames.h"

#include <algorithm>

namespace telvan {

namespace {

// Only written. When reading, any run of leading '#' lines counts as the comment block.
constexpr std::string_view kFirstLine = "# Telvan_DMX slave profile";
constexpr std::string_view kNameKey = "Name:";
constexpr std::string_view kModelKey = "Model:";
constexpr std::size_t kMaxHeaderCharacters = 200;

// The columns a profile leaves to the placing.
bool placedColumn(const std::string& column)
{
    return column == access::kSlaveId || column == access::kPosition || column == access::kBit;
}

// A header value as one readable line: control characters become blanks, the length is bounded.
std::string headerValue(std::string_view text)
{
    // Text that is not valid UTF-8 is taken as Windows-1252 and converted.
    std::string value = isValidUtf8(text) ? std::string(text) : convertToUtf8(text, "WINDOWS-1252");
    // Tabs, CR and LF become blanks, so a name can never break out of its comment line when
    // written.
    std::replace_if(
        value.begin(), value.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
    // Trimming comes after the replacement, so a trailing line break, now a blank, is removed.
    return shortenForMessage(trim(value), kMaxHeaderCharacters);
}

} // namespace

SlaveProfile readSlaveProfile(std::string_view bytes, AccessTableKind kind)
{
    SlaveProfile profile;
    // The UTF-8 byte order mark is dropped so that a leading '#' is seen.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // The comment block: every line from the first that begins with '#'.
    int commentLines = 0;
    // Only leading lines form the block; a '#' line after the first CSV line is read as data.
    while (bytes.starts_with('#')) {
        const std::size_t end = bytes.find('\n');
        std::string_view line =
            bytes.substr(1, end == std::string_view::npos ? bytes.npos : end - 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trimView(line);
        // Keys match in any letter case after trimming: "#  name: Pump" gives the name "Pump".
        // Other comment lines are skipped but still counted.
        if (startsWithIgnoreCaseAscii(line, kNameKey))
            profile.name = headerValue(line.substr(kNameKey.size()));
        else if (startsWithIgnoreCaseAscii(line, kModelKey))
            profile.model = headerValue(line.substr(kModelKey.size()));
        ++commentLines;
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    profile.rows = parseTableCsv(bytes, csvTableKind(kind), kAccessRuleRows, CsvRows::ProfileRows);
    const std::vector<std::string> columns = csvColumns(csvTableKind(kind));
    // Placed columns are blanked whatever the file holds.
    for (std::vector<std::string>& row : profile.rows.rows)
        for (std::size_t column = 0; column < columns.size(); ++column)
            if (placedColumn(columns[column]))
                row[column].clear();
    // Line numbers are shifted to count from the file's first line: a line the parser numbers 2,
    // after four comment lines, is reported as 6.
    for (int& line : profile.rows.lines)
        line += commentLines;
    for (CsvRefusal& refusal : profile.rows.refused)
        refusal.line += commentLines;
    return profile;
}

std::string slaveProfileDocument(std::string_view name, std::string_view model,
                                 const CellTable& table, AccessTableKind kind,
                                 const std::vector<int>& rows)
{
    // Header lines end with CRLF. headerValue keeps each name and model on its own line.
    std::string text = std::string(kFirstLine) + "\r\n# " + std::string(kNameKey) + " " +
                       headerValue(name) + "\r\n# " + std::string(kModelKey) + " " +
                       headerValue(model) +
                       "\r\n# Each row's Mnemonic names the point and its unit. Slave_ID, Position "
                       "and Bit stay empty:\r\n# they are given when the profile is placed.\r\n";
    const std::vector<std::string> columns = csvColumns(csvTableKind(kind));
    // The first CSV line holds the column names; `rows` are 1-based rows of `table`.
    std::vector<std::vector<std::string>> lines{columns};
    for (const int row : rows) {
        std::vector<std::string>& fields = lines.emplace_back();
        for (const std::string& column : columns)
            fields.push_back(placedColumn(column)
                                 ? std::string()
                                 : table.at(accessColumnOf(kind, column.c_str()), row));
    }
    return text + csvDocument(lines);
}

} // namespace telvan

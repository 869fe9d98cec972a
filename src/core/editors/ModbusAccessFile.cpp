/*
 * Loads and saves the Modbus access file, whose root holds a Read and a Write section of rule
 * elements, to and from the editor's two CellTables, and checks the enabled rules. readSection
 * copies each element's attributes into grid cells by the column layout of accessColumns, using
 * defaults where an attribute is optional. writeSection writes the rows up to the first blank
 * Slave ID. failedCheck runs nine checks in a fixed order on a row, and checkTable turns the first
 * failure into a message from the language strings. In both tables row 0 is the header and column
 * 0 the row number.
 */
#include "editors/ModbusAccessFile.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "editors/ModbusAccessNames.h"
#include "lang/AddedTexts.h"

#include <string_view>

namespace telvan {

namespace fs = std::filesystem;

namespace {

const char* sectionName(AccessTableKind kind)
{
    return kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
}

// The number of rules a table holds: rows up to the first blank Slave ID.
int usedRows(const CellTable& table)
{
    int rows = 0;
    // Rule n sits at grid row n, so the loop counts consecutive non-blank Slave IDs from row 1.
    // readcol::kSlaveId serves both kinds because it equals writecol::kSlaveId (both 2).
    while (rows + 1 < table.rows() && !trimView(table.at(readcol::kSlaveId, rows + 1)).empty())
        ++rows;
    return rows;
}

void readSection(pugi::xml_node root, AccessTableKind kind, CellTable& table,
                 const std::string& file, AccessFileRead& report)
{
    const pugi::xml_node section = root.child(sectionName(kind));
    // A missing section is reported and leaves that table as the caller passed it.
    if (!section) {
        report.errors.push_back(file + " " + std::string(kBuildNoSection) + sectionName(kind));
        return;
    }
    const std::span<const AccessColumn> columns = accessColumns(kind);
    int row = 1;
    pugi::xml_node node = section.first_child();
    // Each child element fills one grid row, starting at 1. At most kAccessRuleRows (512) are
    // read, and a node still left after the loop triggers the warning below.
    for (; node && row <= kAccessRuleRows; node = node.next_sibling(), ++row) {
        // Column 0 holds the row number and has no attribute, so the loop starts at 1.
        for (std::size_t column = 1; column < columns.size(); ++column) {
            const AccessColumn& layout = columns[column];
            if (std::string_view(layout.attribute) == access::kIndexTopic)
                continue; // the topic is never shown
            const pugi::xml_attribute attribute = node.attribute(layout.attribute);
            if (attribute) {
                table.set(static_cast<int>(column), row, attribute.value());
            } else if (layout.missingDefault) {
                table.set(static_cast<int>(column), row, layout.missingDefault);
            } else {
                report.errors.push_back(file + ", " + sectionName(kind) + " " +
                                        std::string(kBuildRow) + std::to_string(row) + ": " +
                                        std::string(kBuildAttributeMissing) + layout.attribute);
                for (std::size_t blank = 2; blank < columns.size(); ++blank)
                    table.set(static_cast<int>(blank), row, "");
                table.set(1, row, "Y");
                return;
            }
        }
    }
    if (node)
        report.warnings.push_back(file + ", " + sectionName(kind) + ": " +
                                  std::string(kAccessTooManyRows) +
                                  std::to_string(kAccessRuleRows));
}

void writeSection(pugi::xml_node root, AccessTableKind kind, const CellTable& table)
{
    pugi::xml_node section = root.append_child(sectionName(kind));
    const std::span<const AccessColumn> columns = accessColumns(kind);
    // Only rows up to the first blank Slave ID are written; rows after a blank one are not.
    const int rows = usedRows(table);
    for (int row = 1; row <= rows; ++row) {
        pugi::xml_node element = section.append_child(access::kRow);
        for (std::size_t column = 1; column < columns.size(); ++column) {
            // Every attribute is written on each rule, the topic always as an empty string.
            const bool topic = std::string_view(columns[column].attribute) == access::kIndexTopic;
            element.append_attribute(columns[column].attribute)
                .set_value(topic ? "" : table.at(static_cast<int>(column), row).c_str());
        }
    }
}

// The columns and messages of one table's checks.
struct CheckLayout
{
    // Grid columns each check reads. Read and Write tables differ from MaxError on.
    int slaveId, type, address, nPoint, pollTime, maxError, position, startBit;
    int firstMessage; // the Slave ID message; the others follow in check order
    // Lowest allowed poll time: 1 for Read rules, 0 for Write rules.
    int minPollTime;
    // Upper bounds on the point count, for register rows and for bit rows.
    int registerLimit, bitLimit;
    int dataBytes;
    // Gets the type cell trimmed and upper-cased, and tells whether the row counts bits rather
    // than registers.
    bool (*isBitRow)(const std::string& upperType);
};

constexpr int kMaxPollTime = 100000000;
constexpr int kMaxErrorCount = 100000000;

// Read rules count both Input Status and Coil Status as bit types.
constexpr CheckLayout kReadChecks = {readcol::kSlaveId,
                                     readcol::kType,
                                     readcol::kAddress,
                                     readcol::kNPoint,
                                     readcol::kPollTime,
                                     readcol::kMaxError,
                                     readcol::kPosition,
                                     readcol::kStartBit,
                                     1469,
                                     1,
                                     kMaxReadRegisters,
                                     kMaxReadBits,
                                     kDataAreaBytes,
                                     [](const std::string& type) {
                                         return type == access::kInputStatus ||
                                                type == access::kCoilStatus;
                                     }};

// Write rules count only Coil Status as a bit type, and allow a poll time of 0.
constexpr CheckLayout kWriteChecks = {
    writecol::kSlaveId,
    writecol::kType,
    writecol::kAddress,
    writecol::kNPoint,
    writecol::kPollTime,
    writecol::kMaxError,
    writecol::kPosition,
    writecol::kStartBit,
    1479,
    0,
    kMaxWriteRegisters,
    kMaxWriteCoils,
    kDataAreaBytes,
    [](const std::string& type) { return type == access::kCoilStatus; }};

bool within(const std::string& text, long long low, long long high)
{
    // Unparseable text becomes -1, so every range here, each starting at 0 or more, rejects it;
    // for example "abc" as an address fails the 0 to kMaxAddress test.
    const long long value = parseIntegerOr(text, -1);
    return value >= low && value <= high;
}

// The first failing check of `row`: its position in the check order (0 to 8) and the bound
// to append, if any.
std::optional<std::pair<int, std::optional<long long>>> failedCheck(const CellTable& table, int row,
                                                                    const CheckLayout& layout)
{
    const auto cell = [&](int column) -> const std::string& { return table.at(column, row); };
    const bool bits = layout.isBitRow(toUpperAscii(trimView(cell(layout.type))));
    const long long nPointLimit = bits ? layout.bitLimit : layout.registerLimit;
    const long long lastAllowed = layout.dataBytes - 1;
    // Each check returns its place in this order, which checkTable adds to firstMessage to pick
    // the message. Only the point-count and position checks carry a bound to append.
    if (!within(cell(layout.slaveId), 1, kMaxSlaveId))
        return std::pair{0, std::nullopt};
    if (cell(layout.type).empty())
        return std::pair{1, std::nullopt};
    if (!within(cell(layout.address), 0, kMaxAddress))
        return std::pair{2, std::nullopt};
    if (!within(cell(layout.nPoint), 1, nPointLimit))
        return std::pair{3, nPointLimit};
    if (!within(cell(layout.pollTime), layout.minPollTime, kMaxPollTime))
        return std::pair{4, std::nullopt};
    if (!within(cell(layout.maxError), 0, kMaxErrorCount))
        return std::pair{5, std::nullopt};
    if (!within(cell(layout.position), 0, lastAllowed))
        return std::pair{6, lastAllowed};
    // Only a bit rule needs a start bit; register rules ignore the cell.
    if (bits && trimView(cell(layout.startBit)).empty())
        return std::pair{7, std::nullopt};
    const long long position = parseIntegerOr(cell(layout.position), -1);
    const long long points = parseIntegerOr(cell(layout.nPoint), -1);
    const long long startBit = parseIntegerOr(cell(layout.startBit), 0);
    // Last data-area byte the rule touches. Bits pack eight to a byte after the start bit:
    // position 10, 20 points and start bit 3 give 10 + (20 + 3 - 1) / 8 = 12. Registers take two
    // bytes each: position 10 with 5 points gives 10 + 10 - 1 = 19.
    const long long lastByte =
        bits ? position + (points + startBit - 1) / 8 : position + 2 * points - 1;
    if (lastByte > lastAllowed)
        return std::pair{8, std::nullopt};
    return std::nullopt;
}

std::optional<std::string> checkTable(const CellTable& table, const CheckLayout& layout,
                                      int enableColumn, const LangStrings& strings)
{
    // Stops at the first blank Slave ID, the same end that usedRows uses, and skips rules whose
    // enable cell is not "Y" after trimming.
    for (int row = 1; row < table.rows(); ++row) {
        if (trimView(table.at(layout.slaveId, row)).empty())
            break;
        if (trimView(table.at(enableColumn, row)) != "Y")
            continue;
        if (const auto failed = failedCheck(table, row, layout)) {
            // The text is strings[1468], then the grid row, then the failed check's message; for
            // example, check 3 on a Read table uses strings[1469 + 3].
            std::string text =
                strings[1468] + std::to_string(row) + strings[layout.firstMessage + failed->first];
            if (failed->second)
                text += std::to_string(*failed->second);
            return text;
        }
    }
    return std::nullopt;
}

} // namespace

CellTable blankAccessTable(AccessTableKind kind)
{
    // Row 0 stays as the header. Each rule row gets its number in column 0 and "Y" in the enable
    // column. The Slave ID stays blank, so the new table holds no rules.
    CellTable table(static_cast<int>(accessColumns(kind).size()), kAccessGridRows);
    for (int row = 1; row < kAccessGridRows; ++row) {
        table.set(0, row, std::to_string(row));
        table.set(accessColumnOf(kind, access::kEnable), row, "Y");
    }
    return table;
}

AccessTables blankAccessTables()
{
    return {blankAccessTable(AccessTableKind::Read), blankAccessTable(AccessTableKind::Write)};
}

AccessFileRead readModbusAccessFile(const fs::path& path, AccessTables& tables)
{
    AccessFileRead report;
    pugi::xml_document document;
    XmlLoad load = loadXmlFile(path, document);
    report.status = load.status;
    const std::string file = pathToUtf8(path.filename());
    // Only Unreadable and Malformed count as errors. Any other status that is not Read, such as
    // Missing, returns without a message and leaves the tables unchanged.
    if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
        report.errors.push_back(file + " " + loadProblem(load));
    report.reason = std::move(load.reason);
    if (report.status != FileRead::Read)
        return report;
    const pugi::xml_node root = documentRoot(document);
    // Both sections are read even when the first reports an error; each only appends to the
    // report.
    readSection(root, AccessTableKind::Read, tables.read, file, report);
    readSection(root, AccessTableKind::Write, tables.write, file, report);
    return report;
}

SaveResult writeModbusAccessFile(const fs::path& path, const AccessTables& tables)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(access::kRoot);
    // The version comment goes after the root element, as its sibling.
    document.append_child(pugi::node_comment).set_value(access::kVersionComment);
    writeSection(root, AccessTableKind::Read, tables.read);
    writeSection(root, AccessTableKind::Write, tables.write);
    return saveXmlFile(document, path);
}

std::optional<std::string> checkAccessTables(const AccessTables& tables, const LangStrings& strings)
{
    // The Read table is checked first, and only the first failure across both tables is returned.
    if (auto failed = checkTable(tables.read, kReadChecks, readcol::kEnable, strings))
        return failed;
    return checkTable(tables.write, kWriteChecks, writecol::kEnable, strings);
}

DmxDirectionRead readDmxDirection(const fs::path& parGenFile)
{
    ParGenRead read = readParGen(parGenFile);
    const std::optional<std::string>& direction = read.content.dmxDirection;
    // The result is true only when the direction element exists and its text is not "1"; a missing
    // element gives false.
    return {direction && *direction != "1", std::move(read.load)};
}

} // namespace telvan

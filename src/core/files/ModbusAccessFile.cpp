/*
 * Loads, saves and checks the Read and Write rule tables of the Modbus access file.
 * readModbusAccessDocument matches each rule element's attributes to the columns of accessColumns
 * and stores them in a CellTable. It records missing sections and attributes as errors, and rules
 * past kAccessRuleRows as a warning. writeModbusAccessFile writes back the rows before the first
 * blank SlaveId. accessTableProblems range-checks enabled rules through a ProblemSink, Read table
 * first, and conversionProblems reports unknown conversion texts as warnings. Column 0 of each
 * table, the row number, is never read from or written to the file.
 */
#include "files/ModbusAccessFile.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/ModbusAccessNames.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace telvan {

namespace fs = std::filesystem;

namespace {

// Read maps to the read section name and any other kind to the write section.
const char* sectionName(AccessTableKind kind)
{
    return kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
}

// Each column's attribute of one rule element, the first of its name as a lookup by name would
// find. One walk over the attributes: a file in column order matches each at the first guess.
void attributesByColumn(pugi::xml_node node, std::span<const TableColumn> columns,
                        std::vector<pugi::xml_attribute>& found)
{
    // `found` is reused for every rule, so the previous element's matches are cleared first.
    std::fill(found.begin(), found.end(), pugi::xml_attribute());
    // Column 0 is never matched, so the first guess is column 1; after that the guess is the
    // column after the last match.
    std::size_t guess = 1;
    for (pugi::xml_attribute attribute : node.attributes()) {
        const char* name = attribute.name();
        std::size_t column = guess;
        // When the guess misses, a scan from column 1 finds the first column with this name. A
        // name that no column has leaves `column` equal to columns.size().
        if (column >= columns.size() || std::strcmp(columns[column].attribute, name) != 0) {
            column = 1;
            while (column < columns.size() && std::strcmp(columns[column].attribute, name) != 0)
                ++column;
        }
        // Only the first attribute of a name is kept, so a repeated attribute is ignored.
        if (column < columns.size() && !found[column])
            found[column] = attribute;
        // After an unknown name the guess lies past the last column, so the next attribute falls
        // back to a scan.
        guess = column + 1;
    }
}

void readSection(pugi::xml_node root, AccessTableKind kind, CellTable& table,
                 const std::string& file, AccessFileRead& report)
{
    const pugi::xml_node section = root.child(sectionName(kind));
    // A missing section leaves its table as it was and records one error naming the section.
    if (!section) {
        report.errors.push_back(
            {.message = Msg::BuildNoSection, .file = file, .value = sectionName(kind)});
        return;
    }
    const std::span<const TableColumn> columns = accessColumns(kind);
    std::vector<pugi::xml_attribute> found(columns.size());
    // Rule rows start at 1 because row 0 of the table is the header.
    int row = 1;
    pugi::xml_node node = section.first_child();
    // At most kAccessRuleRows elements are read. If more remain, `node` is still set after the
    // loop, which raises the warning below.
    for (; node && row <= kAccessRuleRows; node = node.next_sibling(), ++row) {
        attributesByColumn(node, columns, found);
        for (std::size_t column = 1; column < columns.size(); ++column) {
            const TableColumn& layout = columns[column];
            const pugi::xml_attribute attribute = found[column];
            // A writtenWhenSet column is written only when it is non-empty. An empty attribute in
            // such a column is stored as blank, except Endian, which becomes "BIG".
            if (attribute && layout.writtenWhenSet && !*attribute.value()) {
                // Present but empty differs from missing for the device only in Endian, where
                // any text but LITTLE means big-endian.
                table.set(static_cast<int>(column), row,
                          std::string_view(layout.attribute) == access::kEndian ? "BIG" : "");
            } else if (attribute) {
                table.set(static_cast<int>(column), row, attribute.value());
            } else if (layout.missingDefault) {
                // A missing attribute whose column has a default takes that default text.
                table.set(static_cast<int>(column), row, layout.missingDefault);
            } else {
                // A missing attribute with no default ends the whole section and reports the row
                // and attribute. This row keeps "Y" in column 1 and blanks from column 2 on. Later
                // elements are not read, rows after it keep their old cells, and no too-many-rows
                // warning follows.
                report.errors.push_back({.message = Msg::BuildAttributeMissing,
                                         .file = file,
                                         .section = sectionName(kind),
                                         .row = row,
                                         .attribute = layout.attribute,
                                         .value = layout.attribute});
                for (std::size_t blank = 2; blank < columns.size(); ++blank)
                    table.set(static_cast<int>(blank), row, "");
                table.set(1, row, "Y");
                return;
            }
        }
    }
    // `node` is set here only when the loop stopped at the row limit with elements left over.
    if (node)
        report.warnings.push_back({.message = Msg::AccessTooManyRows,
                                   .severity = Severity::Warning,
                                   .file = file,
                                   .section = sectionName(kind),
                                   .value = std::to_string(kAccessRuleRows)});
}

void writeSection(pugi::xml_node root, AccessTableKind kind, const CellTable& table)
{
    pugi::xml_node section = root.append_child(sectionName(kind));
    const std::span<const TableColumn> columns = accessColumns(kind);
    // Only the rows before the first blank SlaveId are written, so rules after a gap are dropped
    // from the file.
    const int rows = accessRuleCount(table, kind);
    for (int row = 1; row <= rows; ++row) {
        pugi::xml_node element = section.append_child(access::kRow);
        for (std::size_t column = 1; column < columns.size(); ++column) {
            const std::string& text = table.at(static_cast<int>(column), row);
            // A writtenWhenSet column is left out when empty; every other column is written, even
            // when empty.
            if (!columns[column].writtenWhenSet || !text.empty())
                element.append_attribute(columns[column].attribute).set_value(text.c_str());
        }
    }
}

// The columns the checks read, found by attribute when the program is built.
struct CheckColumns
{
    // Indices of the checked columns within one table's column layout.
    int slaveId, type, address, nPoint, pollTime, maxError, position, startBit;
};

// It is used in the constant initialisers below, so each lookup by attribute name is done at
// compile time.
constexpr CheckColumns checkColumnsOf(AccessTableKind kind)
{
    return {accessColumnOf(kind, access::kSlaveId),  accessColumnOf(kind, access::kType),
            accessColumnOf(kind, access::kAddress),  accessColumnOf(kind, access::kNPoint),
            accessColumnOf(kind, access::kPollTime), accessColumnOf(kind, access::kMaxError),
            accessColumnOf(kind, access::kPosition), accessColumnOf(kind, access::kBit)};
}

// The columns, messages and bounds of one table's checks.
struct CheckLayout
{
    AccessTableKind kind;
    CheckColumns columns;
    Msg slaveId, type, address, nPoint, pollTime, maxError, position, startBit, tooManyBytes;
    int minPollTime;
    int registerLimit, bitLimit;
};

// Upper bounds for PollTime and MaxError, the same for both tables.
constexpr int kMaxPollTime = 100000000;
constexpr int kMaxErrorCount = 100000000;

// Read rules need a poll time of at least 1 and use the read quantity limits: 125 registers or
// 2,000 bits.
constexpr CheckLayout kReadChecks = {.kind = AccessTableKind::Read,
                                     .columns = checkColumnsOf(AccessTableKind::Read),
                                     .slaveId = Msg::AccessReadSlaveId,
                                     .type = Msg::AccessReadType,
                                     .address = Msg::AccessReadAddress,
                                     .nPoint = Msg::AccessReadNPoint,
                                     .pollTime = Msg::AccessReadPollTime,
                                     .maxError = Msg::AccessReadMaxError,
                                     .position = Msg::AccessReadPosition,
                                     .startBit = Msg::AccessReadStartBit,
                                     .tooManyBytes = Msg::AccessReadTooManyBytes,
                                     .minPollTime = 1,
                                     .registerLimit = kMaxReadRegisters,
                                     .bitLimit = kMaxReadBits};

// Write rules allow a poll time of 0 and use the write limits: 123 registers or 1,968 coils.
constexpr CheckLayout kWriteChecks = {.kind = AccessTableKind::Write,
                                      .columns = checkColumnsOf(AccessTableKind::Write),
                                      .slaveId = Msg::AccessWriteSlaveId,
                                      .type = Msg::AccessWriteType,
                                      .address = Msg::AccessWriteAddress,
                                      .nPoint = Msg::AccessWriteNPoint,
                                      .pollTime = Msg::AccessWritePollTime,
                                      .maxError = Msg::AccessWriteMaxError,
                                      .position = Msg::AccessWritePosition,
                                      .startBit = Msg::AccessWriteStartBit,
                                      .tooManyBytes = Msg::AccessWriteTooManyBytes,
                                      .minPollTime = 0,
                                      .registerLimit = kMaxWriteRegisters,
                                      .bitLimit = kMaxWriteCoils};

bool within(const std::string& text, long long low, long long high)
{
    // Text that does not parse becomes -1, which is below every lower bound used here (0 or 1), so
    // it fails.
    const long long value = parseIntegerOr(text, -1);
    return value >= low && value <= high;
}

// Every failing check of one enabled rule, in check order, until the sink has enough. The byte
// count check needs a valid Position and NPoint and is left out without them.
void checkRow(const CellTable& table, int row, const CheckLayout& layout, ProblemSink& sink)
{
    const CheckColumns& columns = layout.columns;
    const auto cell = [&](int column) -> const std::string& { return table.at(column, row); };
    const auto fail = [&](Msg message, const char* attribute, std::string bound = {}) {
        return sink.add({.message = message,
                         .section = sectionName(layout.kind),
                         .row = row,
                         .attribute = attribute,
                         .value = std::move(bound)});
    };
    // Bit types (coil status, and input status in Read) take the bit quantity limit and a start
    // bit. The other types count 2-byte registers.
    const bool bits = isBitRuleType(layout.kind, cell(columns.type));
    const long long nPointLimit = bits ? layout.bitLimit : layout.registerLimit;
    // The last valid byte index of the data area, 1,499.
    const long long lastAllowed = kDataAreaBytes - 1;
    const bool nPointValid = within(cell(columns.nPoint), 1, nPointLimit);
    const bool positionValid = within(cell(columns.position), 0, lastAllowed);
    // Each failing check adds its problem, and a false return from `add` ends the checks of this
    // row.
    if (!within(cell(columns.slaveId), 1, kMaxSlaveId) && !fail(layout.slaveId, access::kSlaveId))
        return;
    if (!isKnownRuleType(layout.kind, cell(columns.type)) && !fail(layout.type, access::kType))
        return;
    if (!within(cell(columns.address), 0, kMaxAddress) && !fail(layout.address, access::kAddress))
        return;
    // The bound shown depends on the type; for example, 2000 for Read coils and 125 for Read
    // holding registers.
    if (!nPointValid && !fail(layout.nPoint, access::kNPoint, std::to_string(nPointLimit)))
        return;
    if (!within(cell(columns.pollTime), layout.minPollTime, kMaxPollTime) &&
        !fail(layout.pollTime, access::kPollTime))
        return;
    if (!within(cell(columns.maxError), 0, kMaxErrorCount) &&
        !fail(layout.maxError, access::kMaxError))
        return;
    if (!positionValid && !fail(layout.position, access::kPosition, std::to_string(lastAllowed)))
        return;
    // The start bit is checked only for bit types, and must be 0 to 7.
    const bool startBitBlank = bits && !within(cell(columns.startBit), 0, 7);
    if (startBitBlank && !fail(layout.startBit, access::kBit))
        return;
    // The byte span needs a valid NPoint, a valid Position and, for bit types, a valid start bit.
    if (!nPointValid || !positionValid || startBitBlank)
        return;
    const long long position = parseIntegerOr(cell(columns.position), -1);
    const long long points = parseIntegerOr(cell(columns.nPoint), -1);
    const long long startBit = parseIntegerOr(cell(columns.startBit), 0);
    // For bit types the span ends at position + (points + startBit − 1) / 8. For example, Read
    // coils at 1490 with NPoint 80 and start bit 3 give 1490 + 82/8 = 1500, which fails. For
    // registers it ends at position + 2 × points − 1, so 1450 with 25 registers gives exactly
    // 1499, which passes.
    const long long lastByte =
        bits ? position + (points + startBit - 1) / 8 : position + 2 * points - 1;
    if (lastByte > lastAllowed)
        fail(layout.tooManyBytes, access::kPosition,
             std::to_string(position) + "\u2013" + std::to_string(lastByte));
}

// The enabled rules of a table.
void checkTable(const CellTable& table, const CheckLayout& layout, ProblemSink& sink)
{
    // Only rows whose Enable cell is exactly "Y" after trimming are checked; "y" is not.
    const int enable = accessColumnOf(layout.kind, access::kEnable);
    const int rules = accessRuleCount(table, layout.kind);
    for (int row = 1; row <= rules && !sink.done(); ++row)
        if (trimView(table.at(enable, row)) == "Y")
            checkRow(table, row, layout, sink);
}

} // namespace

int accessRuleCount(const CellTable& table, AccessTableKind kind)
{
    const int slaveId = accessColumnOf(kind, access::kSlaveId);
    int rows = 0;
    // Counts rows from 1 while the trimmed SlaveId is non-empty, stopping at the first blank or
    // the table's end. A table with only its header gives 0.
    while (rows + 1 < table.rows() && !trimView(table.at(slaveId, rows + 1)).empty())
        ++rows;
    return rows;
}

bool isKnownRuleType(AccessTableKind kind, std::string_view type)
{
    // The type is trimmed and compared without regard to ASCII case. Write accepts only coil
    // status and holding register; Read also accepts the two input types.
    const auto is = [&](const char* known) { return equalsIgnoreCaseAscii(trimView(type), known); };
    if (is(access::kCoilStatus) || is(access::kHoldingRegister))
        return true;
    return kind == AccessTableKind::Read &&
           (is(access::kInputStatus) || is(access::kInputRegister));
}

bool isBitRuleType(AccessTableKind kind, std::string_view type)
{
    // The type is trimmed and upper-cased, then compared exactly with the constants.
    const std::string upper = toUpperAscii(trimView(type));
    return upper == access::kCoilStatus ||
           (kind == AccessTableKind::Read && upper == access::kInputStatus);
}

CellTable blankAccessTable(AccessTableKind kind)
{
    // kAccessGridRows includes the header row, so the last data row is kAccessGridRows − 1. Each
    // data row is numbered and enabled.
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
    pugi::xml_document document;
    const XmlLoad load = loadXmlFile(path, document);
    // Problem reports name only the file name, not the full path.
    return readModbusAccessDocument(load, document, pathToUtf8(path.filename()), tables);
}

AccessFileRead readModbusAccessDocument(const XmlLoad& load, const pugi::xml_document& document,
                                        const std::string& file, AccessTables& tables)
{
    AccessFileRead report;
    report.status = load.status;
    // A missing file is not reported as an error; only an unreadable or malformed file is.
    if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
        report.errors.push_back(loadProblem(load, file));
    report.reason = load.reason;
    // Any status other than Read returns before either table is touched.
    if (report.status != FileRead::Read)
        return report;
    const pugi::xml_node root = documentRoot(document);
    // The Read section is read before Write, so its problems come first in the report.
    readSection(root, AccessTableKind::Read, tables.read, file, report);
    readSection(root, AccessTableKind::Write, tables.write, file, report);
    return report;
}

SaveResult writeModbusAccessFile(const fs::path& path, const AccessTables& tables)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(access::kRoot);
    // As in the DMX file, the version comment follows the root element.
    document.append_child(pugi::node_comment).set_value(access::kVersionComment);
    writeSection(root, AccessTableKind::Read, tables.read);
    writeSection(root, AccessTableKind::Write, tables.write);
    return saveXmlFile(document, path);
}

std::vector<Problem> accessTableProblems(const AccessTables& tables, bool firstOnly)
{
    ProblemSink sink(firstOnly);
    checkTable(tables.read, kReadChecks, sink);
    // The Write table is checked only if the sink still takes problems after the Read table.
    if (!sink.done())
        checkTable(tables.write, kWriteChecks, sink);
    return std::move(sink.problems());
}

std::vector<Problem> conversionProblems(const CellTable& table, AccessTableKind kind)
{
    const auto known = [](const char* attribute, std::string_view text) {
        // An empty cell counts as known, so blank conversion settings raise no warning.
        if (text.empty())
            return true;
        if (std::string_view(attribute) == access::kOperation)
            return std::any_of(
                access::kOperations.begin(), access::kOperations.end(),
                [&](std::string_view name) { return equalsIgnoreCaseAscii(name, text); });
        if (std::string_view(attribute) == access::kEndian)
            return equalsIgnoreCaseAscii(text, access::kLittleEndian) ||
                   equalsIgnoreCaseAscii(text, access::kBigEndian);
        // FloatConv and Signed accept only Y or N, in either case.
        return equalsIgnoreCaseAscii(text, "Y") || equalsIgnoreCaseAscii(text, "N");
    };
    std::vector<Problem> problems;
    const int enable = accessColumnOf(kind, access::kEnable);
    const int rules = accessRuleCount(table, kind);
    for (int row = 1; row <= rules; ++row) {
        // As in checkTable, only rows whose trimmed Enable cell is "Y" are looked at.
        if (trimView(table.at(enable, row)) != "Y")
            continue;
        for (const char* attribute :
             {access::kFloatConv, access::kOperation, access::kEndian, access::kSigned}) {
            // The cell is not trimmed, so " Y" counts as unknown; the quotes in the message show
            // such spaces.
            const std::string& text = table.at(accessColumnOf(kind, attribute), row);
            if (!known(attribute, text))
                problems.push_back({.message = Msg::ConversionUnknown,
                                    .severity = Severity::Warning,
                                    .section = sectionName(kind),
                                    .row = row,
                                    .attribute = attribute,
                                    .value = "\"" + text + "\""});
        }
    }
    return problems;
}

std::optional<Problem> firstAccessProblem(const AccessTables& tables)
{
    return firstProblem(accessTableProblems(tables, true));
}

DmxDirectionRead readDmxDirection(const fs::path& parGenFile)
{
    ParGenRead read = readParGen(parGenFile);
    const std::optional<std::string>& direction = read.content.dmxDirection;
    // The first field is true only when the direction text is present and not exactly "1"; a
    // missing element gives false.
    return {direction && *direction != "1", std::move(read.load), commParametersFrom(read.content)};
}

} // namespace telvan

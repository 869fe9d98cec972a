/*
 * Compiles rows of the Modbus access table into RuleRecord values. RuleAttributes gathers a row's
 * texts, either from an XML element or from an editor's CellTable. compileReadRow or
 * compileWriteRow then reads them through RowReader, which throws BuildError naming file, section
 * and row when a required value is missing or not an integer. compileRules walks a section for a
 * build, enforcing the rule-slot limit and either ending the build or skipping unfinished rows.
 * compileTableRules does the same for an editor's table, dropping failing rows silently and
 * stopping at the slot limit.
 */
#include "model/RuleCompiler.h"

#include "base/Text.h"
#include "files/ModbusAccessFile.h"
#include "files/ModbusAccessNames.h"
#include "model/BuildError.h"

#include <array>
#include <string_view>
#include <utility>

namespace telvan {

namespace {

using Attr = RuleAttributes::Id;

// Reads one row's attributes for compiling; it holds references to the row and the place, so it
// must not outlive them, and every failure leaves by throwing.
class RowReader
{
public:
    RowReader(const RuleAttributes& row, const RowPlace& place) : attributes_(row), place_(place) {}

    // A parse failure is reported as out of range when the text is an integer too large to hold,
    // otherwise as not an integer.
    std::int32_t required(Attr id, const char* name) const
    {
        const std::string_view text = requiredText(id, name);
        const std::optional<std::int32_t> value = parseInteger(text);
        if (!value)
            fail(isOutOfRangeInteger(text) ? Msg::BuildAttributeOutOfRange
                                           : Msg::BuildAttributeNotInteger,
                 name);
        return *value;
    }
    std::string_view requiredText(Attr id, const char* name) const
    {
        const std::optional<std::string_view> attribute = attributes_[id];
        if (!attribute)
            fail(Msg::BuildAttributeMissing, name);
        return *attribute;
    }
    // The attribute's integer, or 0 when it is missing or no integer.
    std::int32_t optional(Attr id) const { return parseIntegerOr(text(id), 0); }
    // Upper-cased, the attribute's text is `upper`; comparing without case is the same on ASCII.
    bool upperIs(Attr id, std::string_view upper) const
    {
        return equalsIgnoreCaseAscii(text(id), upper);
    }
    bool isYes(Attr id) const { return upperIs(id, "Y"); }
    std::string_view text(Attr id) const { return attributes_[id].value_or(std::string_view()); }
    bool has(Attr id) const { return attributes_[id].has_value(); }

private:
    [[noreturn]] void fail(Msg message, const char* name) const
    {
        throw BuildError({.message = message,
                          .file = place_.fileName,
                          .section = place_.section,
                          .row = place_.row,
                          .attribute = name,
                          .value = name});
    }

    const RuleAttributes& attributes_;
    const RowPlace& place_;
};

// Coils and inputs pack eight points to a byte, rounding up: 10 points give 2 bytes.
std::uint8_t bitByteCount(std::uint16_t points)
{
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(points) + 7) / 8);
}

// Two bytes per register, with the point count first taken modulo 256: 3 points give 6, and 300
// give 88.
std::uint8_t registerByteCount(std::uint16_t points)
{
    return static_cast<std::uint8_t>(2 * (points % 256));
}

// The data-format group: one guard around all of it.
void readDataFormat(const RowReader& read, RuleRecord& record)
{
    // DataFormat is rebuilt here from zero, and readCommonTail ORs Signed in only afterwards, so
    // calling this after that flag is set would clear it.
    record.DataFormat = 0;
    if (!read.isYes(Attr::FloatConv))
        return;
    record.DataFormat |= dataformat::kFloatConversion;
    // A missing Operation counts as NONE; an Operation text that is not in the table gets 0 from
    // operationCode.
    record.OperationCode =
        operationCode(read.has(Attr::Operation) ? read.text(Attr::Operation) : "NONE");
    if (!read.has(Attr::Endian)) {
        record.DataFormat = 0; // the operation code already set stays
        return;
    }
    // Any Endian text other than the little-endian name leaves big-endian order, with only the
    // float flag set.
    if (read.upperIs(Attr::Endian, access::kLittleEndian))
        record.DataFormat |= dataformat::kLittleEndian;
}

// The optional tail shared by both sections.
void readCommonTail(const RowReader& read, RuleRecord& record)
{
    // Optional values that are missing or not numbers become 0 here instead of failing the row.
    record.Position = static_cast<std::uint16_t>(read.optional(Attr::Position));
    record.StartBit = static_cast<std::uint16_t>(read.optional(Attr::Bit));
    readDataFormat(read, record);
    if (read.isYes(Attr::Signed))
        record.DataFormat |= dataformat::kSigned;
    if (read.isYes(Attr::Swap))
        record.Options |= options::kSwap;
    if (read.isYes(Attr::SwapWord))
        record.Options |= options::kSwapWord;
    record.TopicIndex = static_cast<std::uint16_t>(read.optional(Attr::IndexTopic));
}

// Maps each attribute name to its Id; both RuleAttributes::of overloads search it, and the XML
// overload finds names fastest when a row lists them in this order.
constexpr std::array<std::pair<std::string_view, Attr>, Attr::Count> kAttributeNames = {{
    {access::kEnable, Attr::Enable},
    {access::kSlaveId, Attr::SlaveId},
    {access::kType, Attr::Type},
    {access::kAddress, Attr::Address},
    {access::kNPoint, Attr::NPoint},
    {access::kPollTime, Attr::PollTime},
    {access::kMaxError, Attr::MaxError},
    {access::kPosition, Attr::Position},
    {access::kBit, Attr::Bit},
    {access::kSwap, Attr::Swap},
    {access::kSwapWord, Attr::SwapWord},
    {access::kIndexTopic, Attr::IndexTopic},
    {access::kOnChange, Attr::OnChange},
    {access::kOnCommand, Attr::OnCommand},
    {access::kFloatConv, Attr::FloatConv},
    {access::kOperation, Attr::Operation},
    {access::kEndian, Attr::Endian},
    {access::kSigned, Attr::Signed},
}};

} // namespace

RuleAttributes RuleAttributes::of(pugi::xml_node row)
{
    RuleAttributes found;
    // Rows written by this program list the attributes in this order: each search starts after
    // the last name found.
    std::size_t guess = 0;
    for (pugi::xml_attribute attribute = row.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const std::string_view name(attribute.name());
        // Starting at the entry after the last match, a row written in table order matches each
        // name on the first try; an unknown name costs one full pass and leaves the guess
        // unchanged.
        for (std::size_t tried = 0; tried < kAttributeNames.size(); ++tried) {
            const std::size_t index = (guess + tried) % kAttributeNames.size();
            const auto& [known, id] = kAttributeNames[index];
            if (known != name)
                continue;
            if (!found.values_[id])
                found.values_[id] = std::string_view(attribute.value());
            guess = index + 1;
            break;
        }
    }
    return found;
}

RuleAttributes RuleAttributes::of(const CellTable& table, AccessTableKind kind, int row)
{
    RuleAttributes found;
    const std::span<const TableColumn> columns = accessColumns(kind);
    // Columns are read from 1 on, and each is matched to its attribute by the column's attribute
    // name.
    for (std::size_t column = 1; column < columns.size(); ++column) {
        const std::string& text = table.at(static_cast<int>(column), row);
        // A column written only when set counts as absent while it is empty, so isCompiled and the
        // required checks see the row as it would be saved; other empty cells stay present as
        // empty text.
        if (columns[column].writtenWhenSet && text.empty())
            continue;
        for (const auto& [name, id] : kAttributeNames)
            if (name == columns[column].attribute) {
                // The view points into the table's own cell string, so the table must outlive the
                // result and its cells must not change meanwhile.
                found.values_[id] = std::string_view(text);
                break;
            }
    }
    return found;
}

std::uint8_t operationCode(std::string_view text)
{
    // The code is the text's index in access::kOperations; a text matching none also gives 0, the
    // same code as the first entry.
    for (std::size_t code = 0; code < access::kOperations.size(); ++code)
        if (equalsIgnoreCaseAscii(access::kOperations[code], text))
            return static_cast<std::uint8_t>(code);
    return 0;
}

std::uint8_t deriveFunctionCode(bool writeRule, std::string_view type, std::uint16_t nPoint)
{
    // Only exactly one point picks the single-item write; 0 points pick the multiple form.
    const bool single = nPoint == 1;
    if (writeRule) {
        if (equalsIgnoreCaseAscii(type, access::kCoilStatus))
            return single ? modbus::kWriteSingleCoil : modbus::kWriteMultipleCoils;
        if (equalsIgnoreCaseAscii(type, access::kHoldingRegister))
            return single ? modbus::kWriteSingleRegister : modbus::kWriteMultipleRegisters;
        // A write rule whose type is an input type, or any unknown type, gets 0.
        return 0;
    }
    if (equalsIgnoreCaseAscii(type, access::kCoilStatus))
        return modbus::kReadCoils;
    if (equalsIgnoreCaseAscii(type, access::kInputStatus))
        return modbus::kReadDiscreteInputs;
    if (equalsIgnoreCaseAscii(type, access::kHoldingRegister))
        return modbus::kReadHoldingRegisters;
    if (equalsIgnoreCaseAscii(type, access::kInputRegister))
        return modbus::kReadInputRegisters;
    return 0;
}

RuleRecord compileReadRow(const RuleAttributes& row, const RowPlace& place)
{
    const RowReader read(row, place);
    RuleRecord record;
    // Required values are read in this order, so a row lacking several of them reports SlaveId
    // first, then Type, then NPoint; the function code needs Type and NPoint before the byte count
    // can be chosen.
    record.SlaveId = static_cast<std::uint8_t>(read.required(Attr::SlaveId, access::kSlaveId));
    const std::string_view type = read.requiredText(Attr::Type, access::kType);
    record.NPoint = static_cast<std::uint16_t>(read.required(Attr::NPoint, access::kNPoint));
    record.FunctionCode = deriveFunctionCode(false, type, record.NPoint);
    const bool bits = record.FunctionCode == modbus::kReadCoils ||
                      record.FunctionCode == modbus::kReadDiscreteInputs;
    record.ByteCount = bits ? bitByteCount(record.NPoint) : registerByteCount(record.NPoint);
    record.Address = static_cast<std::uint16_t>(read.required(Attr::Address, access::kAddress));
    record.PollTime = static_cast<std::uint32_t>(read.required(Attr::PollTime, access::kPollTime));
    record.MaxError = static_cast<std::uint32_t>(read.required(Attr::MaxError, access::kMaxError));
    readCommonTail(read, record);
    return record;
}

RuleRecord compileWriteRow(const RuleAttributes& row, const RowPlace& place)
{
    const RowReader read(row, place);
    RuleRecord record;
    record.SlaveId = static_cast<std::uint8_t>(read.required(Attr::SlaveId, access::kSlaveId));
    // Unlike read rows, NPoint is read before Type, so when both are missing the error names
    // NPoint.
    record.NPoint = static_cast<std::uint16_t>(read.required(Attr::NPoint, access::kNPoint));
    const std::string_view type = read.requiredText(Attr::Type, access::kType);
    record.FunctionCode = deriveFunctionCode(true, type, record.NPoint);
    const bool bits = record.FunctionCode == modbus::kWriteSingleCoil ||
                      record.FunctionCode == modbus::kWriteMultipleCoils;
    record.ByteCount = bits ? bitByteCount(record.NPoint) : registerByteCount(record.NPoint);
    record.Address = static_cast<std::uint16_t>(read.required(Attr::Address, access::kAddress));
    record.PollTime = static_cast<std::uint32_t>(read.required(Attr::PollTime, access::kPollTime));
    record.MaxError = static_cast<std::uint32_t>(read.required(Attr::MaxError, access::kMaxError));
    // OnChange is required on write rows, and this assignment sets Options whole; readCommonTail
    // must run after it, because it only ORs in the swap flags.
    record.Options =
        equalsIgnoreCaseAscii(read.requiredText(Attr::OnChange, access::kOnChange), "Y")
            ? options::kOnChange
            : 0;
    if (read.isYes(Attr::OnCommand))
        record.Options |= options::kOnCommand;
    readCommonTail(read, record);
    return record;
}

std::vector<CompiledRow> compileRules(AccessTableKind kind, const std::string& fileName, int rows,
                                      const std::function<RuleAttributes(int row)>& rowAt,
                                      UnfinishedRules unfinished)
{
    const bool write = kind == AccessTableKind::Write;
    // place.row is updated for each row, so a BuildError names the row being compiled.
    RowPlace place{fileName, write ? access::kWriteSection : access::kReadSection, 0};
    std::vector<CompiledRow> rules;
    for (int row = 1; row <= rows; ++row) {
        place.row = row;
        const RuleAttributes attributes = rowAt(row);
        // Disabled rows take no slot and are never checked.
        if (!isCompiled(attributes))
            continue;
        // The slot check comes before compiling, so exactly kRuleSlots enabled rules fit; one more
        // enabled row ends the build even if it would itself fail to compile, while rows left out
        // earlier take no slot.
        if (rules.size() == kRuleSlots)
            throw BuildError({.message = Msg::BuildTooManyRules,
                              .file = fileName,
                              .section = place.section,
                              .value = std::to_string(kRuleSlots)});
        try {
            rules.push_back({row, write ? compileWriteRow(attributes, place)
                                        : compileReadRow(attributes, place)});
        } catch (const BuildError&) {
            // With LeaveOut the failing row is dropped and the rows after it are still compiled.
            if (unfinished == UnfinishedRules::EndTheBuild)
                throw;
        }
    }
    return rules;
}

std::vector<CompiledRow> compileTableRules(const CellTable& table, AccessTableKind kind)
{
    const bool write = kind == AccessTableKind::Write;
    const RowPlace place{kModbusAccessFileName,
                         write ? access::kWriteSection : access::kReadSection, 0};
    std::vector<CompiledRow> rules;
    // Rows past the table's rule count are never read, and the loop stops quietly once every slot
    // is filled instead of throwing.
    const int rows = accessRuleCount(table, kind);
    for (int row = 1; row <= rows && rules.size() < kRuleSlots; ++row) {
        const RuleAttributes attributes = RuleAttributes::of(table, kind, row);
        if (!isCompiled(attributes))
            continue;
        // Any BuildError drops only that row, so an unfinished cell never hides the rules around
        // it.
        try {
            rules.push_back({row, write ? compileWriteRow(attributes, place)
                                        : compileReadRow(attributes, place)});
        } catch (const BuildError&) {
        }
    }
    return rules;
}

} // namespace telvan

/*
 * Turns one XML row of the access file into a RuleRecord. RowReader pulls attributes from the row,
 * and throws BuildError naming the file, section and row when a required one is missing or not an
 * integer. compileReadRow and compileWriteRow fill the required fields, then derive the function
 * code and byte count. They finish with readCommonTail, which resets DataFormat and ORs option
 * bits into what the caller already set.
 */
#include "image/RuleCompiler.h"

#include "app/Text.h"
#include "editors/ModbusAccessNames.h"
#include "image/BuildError.h"
#include "lang/AddedTexts.h"

#include <array>
#include <string_view>
#include <utility>

namespace telvan {

namespace {

// Keeps a reference to the RowPlace, so the place must outlive the reader; both compile functions
// build it from their own parameter.
class RowReader
{
public:
    RowReader(pugi::xml_node row, const RowPlace& place) : row_(row), place_(place) {}

    std::int32_t required(const char* name) const
    {
        // requiredText throws first when the attribute is missing, so the not-an-integer error is
        // raised only for an attribute that is present.
        const std::optional<std::int32_t> value = parseInteger(requiredText(name));
        if (!value)
            fail(kBuildAttributeNotInteger, name);
        return *value;
    }
    std::string requiredText(const char* name) const
    {
        const pugi::xml_attribute attribute = row_.attribute(name);
        if (!attribute)
            fail(kBuildAttributeMissing, name);
        return attribute.value();
    }
    // The attribute's integer, or 0 when it is missing or no integer.
    std::int32_t optional(const char* name) const
    {
        return parseIntegerOr(row_.attribute(name).value(), 0);
    }
    // Compares after upper-casing, so "y" counts too; a missing attribute yields empty text and
    // reads as no.
    bool isYes(const char* name) const { return upper(name) == "Y"; }
    std::string upper(const char* name) const { return toUpperAscii(row_.attribute(name).value()); }
    bool has(const char* name) const { return static_cast<bool>(row_.attribute(name)); }

private:
    [[noreturn]] void fail(std::string_view what, const char* name) const
    {
        // The message gives the file, the section, the row label and number, then the error text
        // followed by the attribute name.
        throw BuildError(place_.fileName + ", " + place_.section + " " + std::string(kBuildRow) +
                         std::to_string(place_.row) + ": " + std::string(what) + name);
    }

    pugi::xml_node row_;
    const RowPlace& place_;
};

// Rounds up to whole bytes at one bit per point: 10 coils give (10 + 7) / 8 = 2 bytes.
std::uint8_t bitByteCount(std::uint16_t points)
{
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(points) + 7) / 8);
}

// Two bytes per register: 10 registers give 20.
std::uint8_t registerByteCount(std::uint16_t points)
{
    return static_cast<std::uint8_t>(2 * (points % 256));
}

// The data-format group: one guard around all of it.
void readDataFormat(const RowReader& read, RuleRecord& record)
{
    // Cleared first, so every format bit comes from this row. OperationCode is set only when
    // FloatConv is Y; otherwise it keeps its earlier value, which is 0 in a fresh record.
    record.DataFormat = 0;
    if (!read.has(access::kFloatConv) || read.upper(access::kFloatConv) != "Y")
        return;
    record.DataFormat |= dataformat::kFloatConversion;
    record.OperationCode =
        operationCode(read.has(access::kOperation) ? read.upper(access::kOperation) : "NONE");
    if (!read.has(access::kEndian)) {
        record.DataFormat = 0; // the operation code already set stays
        return;
    }
    if (read.upper(access::kEndian) == "LITTLE")
        record.DataFormat |= dataformat::kLittleEndian;
}

// The optional tail shared by both sections.
void readCommonTail(const RowReader& read, RuleRecord& record)
{
    record.Position = static_cast<std::uint16_t>(read.optional(access::kPosition));
    record.StartBit = static_cast<std::uint16_t>(read.optional(access::kBit));
    readDataFormat(read, record);
    // Must come after readDataFormat, which overwrites DataFormat; OR-ed any earlier, the Signed
    // bit would be lost. Options is OR-ed, keeping the bits a write row already set.
    if (read.isYes(access::kSigned))
        record.DataFormat |= dataformat::kSigned;
    if (read.isYes(access::kSwap))
        record.Options |= options::kSwap;
    if (read.isYes(access::kSwapWord))
        record.Options |= options::kSwapWord;
    record.TopicIndex = static_cast<std::uint16_t>(read.optional(access::kIndexTopic));
}

} // namespace

std::uint8_t operationCode(const std::string& upperCasedText)
{
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 15> kCodes = {{
        {"NONE", 0},
        {": 10", 1},
        {": 100", 2},
        {": 1000", 3},
        {": 10000", 4},
        {"X 10", 5},
        {"X 100", 6},
        {"X 1000", 7},
        {"X 10000", 8},
        {": 256", 9},
        {"X 256", 10},
        {": 0.08", 11},
        {"X 0.08", 12},
        {": 0.008", 13},
        {"X 0.008", 14},
    }};
    // Exact match, so the caller must upper-case first: "x 10" only matches "X 10" once
    // upper-cased. Any unmatched text gives 0, the same as NONE.
    for (const auto& [text, code] : kCodes)
        if (text == upperCasedText)
            return code;
    return 0;
}

RuleRecord compileReadRow(pugi::xml_node row, const RowPlace& place)
{
    const RowReader read(row, place);
    RuleRecord record;
    // Required attributes are read in this order, so a row missing several reports only the first.
    record.SlaveId = static_cast<std::uint8_t>(read.required(access::kSlaveId));
    const std::string type = toUpperAscii(read.requiredText(access::kType));
    if (type == access::kCoilStatus)
        record.FunctionCode = modbus::kReadCoils;
    else if (type == access::kInputStatus)
        record.FunctionCode = modbus::kReadDiscreteInputs;
    else if (type == access::kHoldingRegister)
        record.FunctionCode = modbus::kReadHoldingRegisters;
    else if (type == access::kInputRegister)
        record.FunctionCode = modbus::kReadInputRegisters;
    record.NPoint = static_cast<std::uint16_t>(read.required(access::kNPoint));
    // Only coil and discrete-input reads count in bits. An unknown type leaves FunctionCode at 0
    // and takes the register count.
    const bool bits = record.FunctionCode == modbus::kReadCoils ||
                      record.FunctionCode == modbus::kReadDiscreteInputs;
    record.ByteCount = bits ? bitByteCount(record.NPoint) : registerByteCount(record.NPoint);
    record.Address = static_cast<std::uint16_t>(read.required(access::kAddress));
    record.PollTime = static_cast<std::uint32_t>(read.required(access::kPollTime));
    record.MaxError = static_cast<std::uint32_t>(read.required(access::kMaxError));
    readCommonTail(read, record);
    return record;
}

RuleRecord compileWriteRow(pugi::xml_node row, const RowPlace& place)
{
    const RowReader read(row, place);
    RuleRecord record;
    record.SlaveId = static_cast<std::uint8_t>(read.required(access::kSlaveId));
    // NPoint is read before Type here because the choice between single and multiple write codes
    // depends on it.
    record.NPoint = static_cast<std::uint16_t>(read.required(access::kNPoint));
    const std::string type = toUpperAscii(read.requiredText(access::kType));
    // Exactly one point picks the single code (5 or 6); zero or two or more points pick 15 or 16.
    // Input types have no write code and leave 0.
    const bool single = record.NPoint == 1;
    if (type == access::kCoilStatus)
        record.FunctionCode = single ? modbus::kWriteSingleCoil : modbus::kWriteMultipleCoils;
    else if (type == access::kHoldingRegister)
        record.FunctionCode = single ? modbus::kWriteSingleRegister : modbus::kWriteMultipleRegisters;
    const bool bits = record.FunctionCode == modbus::kWriteSingleCoil ||
                      record.FunctionCode == modbus::kWriteMultipleCoils;
    record.ByteCount = bits ? bitByteCount(record.NPoint) : registerByteCount(record.NPoint);
    record.Address = static_cast<std::uint16_t>(read.required(access::kAddress));
    record.PollTime = static_cast<std::uint32_t>(read.required(access::kPollTime));
    record.MaxError = static_cast<std::uint32_t>(read.required(access::kMaxError));
    // OnChange is required and assigns Options outright; the OnCommand bit and readCommonTail's
    // swap bits are then OR-ed onto it.
    record.Options = toUpperAscii(read.requiredText(access::kOnChange)) == "Y" ? options::kOnChange : 0;
    if (read.isYes(access::kOnCommand))
        record.Options |= options::kOnCommand;
    readCommonTail(read, record);
    return record;
}

} // namespace telvan

/*
 * Reads the two device images back into readable reports and turns the codes in rule records into
 * names. inspectBank1 formats each named parameter from its offset and width in kNamedFields. It
 * also sums the bytes before the checksum and lists every other byte that differs from a freshly
 * reset block. inspectBank2 lists the non-zero DMX defaults and parses each rule slot that has any
 * non-zero byte. The naming helpers are shared with the image diff, so changing a name or an order
 * here changes both outputs.
 */
#include "image/ImageInspector.h"

#include "files/ModbusAccessNames.h"
#include "image/ByteWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace telvan {

namespace {

// One named parameter: where it starts in the block and how many bytes it spans.
struct FieldLayout
{
    const char* name;
    std::size_t offset;
    std::size_t width;
};

// This order is the order of Bank1Report.fields, which diffImages compares by index, and the
// widths decide which bytes count as reserved.
constexpr std::array<FieldLayout, 15> kNamedFields = {{
    {"ModbusTimeout", block::kModbusTimeout, 4},
    {"ModbusCyclicDelay", block::kModbusCyclicDelay, 4},
    {"IpAddress", block::kIpAddress, 4},
    {"SubnetMask", block::kSubnetMask, 4},
    {"GatewayAddress", block::kGatewayAddress, 4},
    {"RuleCount", block::kRuleCount, 4},
    {"ModbusSerialRs232", block::kModbusSerialRs232, 1},
    {"RuleTableAddress", block::kRuleTableAddress, 4},
    {"ModbusBaudRate", block::kModbusBaudRate, 4},
    {"ModbusParity", block::kModbusParity, 1},
    {"ModbusStopBits", block::kModbusStopBits, 1},
    {"ModbusDataBits", block::kModbusDataBits, 1},
    {"DmxInChannels", block::kDmxInChannels, 2},
    {"DmxOutChannels", block::kDmxOutChannels, 2},
    {"DmxDefaultsAddress", block::kDmxDefaultsAddress, 4},
}};

bool isDottedAddress(std::size_t offset)
{
    return offset == block::kIpAddress || offset == block::kSubnetMask ||
           offset == block::kGatewayAddress;
}

bool isAddressField(std::size_t offset)
{
    return offset == block::kRuleTableAddress || offset == block::kDmxDefaultsAddress;
}

std::string hex(std::uint32_t value)
{
    // Digits are produced lowest first and inserted at the front; the do-while makes 0 give "0x0",
    // and 255 gives "0xFF".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

// What a coded field means, in the words of the communication editor; empty for plain numbers.
std::string meaning(std::size_t offset, std::uint32_t value)
{
    switch (offset) {
    case block::kModbusParity:
        // Codes the editor does not offer read as unknown, and any RS232 flag other than 1 reads
        // as RS485.
        return value == 0 ? "none" : value == 1 ? "odd" : value == 2 ? "even" : "unknown";
    case block::kModbusStopBits:
        return value == 0 ? "1 stop bit" : value == 2 ? "2 stop bits" : "unknown";
    case block::kModbusSerialRs232:
        return value == 1 ? "RS232" : "RS485";
    default:
        return {};
    }
}

std::string fieldText(std::span<const std::uint8_t> bytes, const FieldLayout& field)
{
    if (isDottedAddress(field.offset)) {
        const std::string dotted = dottedAddress(bytes, field.offset);
        // The device takes a gateway of 255.255.255.255 as none.
        return field.offset == block::kGatewayAddress && dotted == "255.255.255.255"
                   ? dotted + " (not used)"
                   : dotted;
    }
    // Multi-byte fields are read with getU32 or getU16, and any other width as a single byte.
    const std::uint32_t value = field.width == 4   ? getU32(bytes, field.offset)
                                : field.width == 2 ? getU16(bytes, field.offset)
                                                   : bytes[field.offset];
    if (isAddressField(field.offset))
        return hex(value);
    const std::string named = meaning(field.offset, value);
    // For example, parity 2 prints "2 (even)" and a plain number such as a timeout prints just its
    // digits.
    return std::to_string(value) + (named.empty() ? "" : " (" + named + ")");
}

// Names each set bit in table order and joins the names with "+", then shows leftover bits in hex.
// Clearing each named bit keeps a later entry from naming it again. With a table that names only
// 0x01 as "a", the bits 0x05 give "a+0x4".
std::string joinNames(std::uint8_t bits,
                      std::span<const std::pair<std::uint8_t, const char*>> names)
{
    std::string text;
    for (const auto& [bit, name] : names) {
        if ((bits & bit) == 0)
            continue;
        text += (text.empty() ? "" : "+") + std::string(name);
        bits = static_cast<std::uint8_t>(bits & ~bit);
    }
    if (bits != 0)
        text += (text.empty() ? "" : "+") + hex(bits);
    // No bits at all read as "none".
    return text.empty() ? "none" : text;
}

} // namespace

// The caller must keep offset + 3 inside bank1.
std::string dottedAddress(std::span<const std::uint8_t> bank1, std::size_t offset)
{
    return std::to_string(bank1[offset]) + "." + std::to_string(bank1[offset + 1]) + "." +
           std::to_string(bank1[offset + 2]) + "." + std::to_string(bank1[offset + 3]);
}

bool isNamedBank1Byte(std::size_t offset)
{
    // Everything from the checksum to the end counts as named, so those bytes are never reported
    // as reserved.
    if (offset >= block::kChecksum)
        return true;
    return std::any_of(kNamedFields.begin(), kNamedFields.end(), [&](const FieldLayout& field) {
        return offset >= field.offset && offset < field.offset + field.width;
    });
}

Bank1Report inspectBank1(std::span<const std::uint8_t> bytes)
{
    Bank1Report report;
    // Marks the bytes the named fields cover, so the loop below can pick out the rest.
    std::array<bool, kParameterBlockSize> named{};
    for (const FieldLayout& field : kNamedFields) {
        report.fields.push_back({field.name, fieldText(bytes, field)});
        for (std::size_t byte = 0; byte < field.width; ++byte)
            named[field.offset + byte] = true;
    }
    for (std::size_t byte = block::kChecksum; byte < kParameterBlockSize; ++byte)
        named[byte] = true;
    report.storedChecksum = getU32(bytes, block::kChecksum);
    // Reserved bytes are judged against a freshly reset block, so a byte shows only if it differs
    // from its reset value.
    ParameterBlock defaults;
    ResetParameterBlock(defaults);
    // computedChecksum is the plain sum of the bytes before the checksum field, so bytes 1, 2 and
    // 3 followed by zeros give 6.
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < block::kChecksum; ++offset) {
        sum += bytes[offset];
        if (!named[offset] && bytes[offset] != defaults[offset])
            report.reservedDifferences.push_back({offset, defaults[offset], bytes[offset]});
    }
    report.computedChecksum = sum;
    return report;
}

Bank2Report inspectBank2(std::span<const std::uint8_t> bytes)
{
    Bank2Report report;
    // Only non-zero defaults are listed, 1-based.
    for (std::size_t channel = 0; channel < kDmxChannelSlots; ++channel)
        if (bytes[channel] != 0)
            report.nonZeroDefaults.push_back({static_cast<int>(channel) + 1, bytes[channel]});
    for (std::size_t slot = 0; slot < kRuleSlots; ++slot) {
        const auto record =
            bytes.subspan(kDmxChannelSlots + slot * kRuleRecordSize).first<kRuleRecordSize>();
        // Any non-zero byte makes a slot used, the same test the diff applies.
        const bool used =
            std::any_of(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; });
        if (used)
            report.usedSlots.push_back({slot, parseRuleRecord(record)});
    }
    return report;
}

std::string functionName(std::uint8_t functionCode)
{
    switch (functionCode) {
    case modbus::kReadCoils:
        return "read coils";
    case modbus::kReadDiscreteInputs:
        return "read discrete inputs";
    case modbus::kReadHoldingRegisters:
        return "read holding registers";
    case modbus::kReadInputRegisters:
        return "read input registers";
    case modbus::kWriteSingleCoil:
        return "write single coil";
    case modbus::kWriteSingleRegister:
        return "write single register";
    case modbus::kWriteMultipleCoils:
        return "write multiple coils";
    case modbus::kWriteMultipleRegisters:
        return "write multiple registers";
    default:
        return "unknown (" + std::to_string(functionCode) + ")";
    }
}

std::string operationName(std::uint8_t operationCode)
{
    // As the Operation column offers them, the code's name in small letters.
    if (operationCode >= access::kOperations.size())
        return "unknown (" + std::to_string(operationCode) + ")";
    std::string name(access::kOperations[operationCode]);
    // Characters are cast to unsigned char before tolower, which gives each byte a valid argument.
    for (char& letter : name)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return name;
}

std::string optionNames(std::uint8_t options)
{
    static constexpr std::array<std::pair<std::uint8_t, const char*>, 4> kNames = {{
        {options::kOnChange, "on-change"},
        {options::kSwap, "swap"},
        {options::kSwapWord, "swap-word"},
        {options::kOnCommand, "on-command"},
    }};
    return joinNames(options, kNames);
}

std::string dataFormatNames(std::uint8_t dataFormat)
{
    static constexpr std::array<std::pair<std::uint8_t, const char*>, 3> kNames = {{
        {dataformat::kLittleEndian, "little-endian"},
        {dataformat::kFloatConversion, "float"},
        {dataformat::kSigned, "signed"},
    }};
    return joinNames(dataFormat, kNames);
}

std::string functionText(std::uint8_t functionCode, const LangStrings& strings)
{
    // In the order of the language file's function names.
    static constexpr std::uint8_t kNamed[] = {
        modbus::kReadCoils,          modbus::kReadDiscreteInputs,    modbus::kReadHoldingRegisters,
        modbus::kReadInputRegisters, modbus::kWriteSingleCoil,       modbus::kWriteSingleRegister,
        modbus::kWriteMultipleCoils, modbus::kWriteMultipleRegisters};
    // A code at position i takes the message i after FunctionNameFirst, and codes not in the list
    // print as a bare number.
    for (int index = 0; index < 8; ++index)
        if (kNamed[index] == functionCode)
            return std::to_string(functionCode) + " (" +
                   strings[nthAfter(Msg::FunctionNameFirst, index)] + ")";
    return std::to_string(functionCode);
}

} // namespace telvan

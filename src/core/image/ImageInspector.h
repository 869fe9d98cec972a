#pragma once
// Decodes bank1.bin and bank2.bin into readable fields, for checking images without a device.
#include "lang/TextTable.h"
#include "model/RuleRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace telvan {

struct NamedValue
{
    std::string name;
    std::string value;
};

struct ReservedDifference
{
    std::size_t offset;
    std::uint8_t expected;
    std::uint8_t actual;
};

struct Bank1Report
{
    std::vector<NamedValue> fields;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;
    std::vector<ReservedDifference> reservedDifferences;
};

struct DmxDefault
{
    int channel;
    std::uint8_t value;
};

struct RuleSlot
{
    std::size_t slot;
    RuleRecord record;
};

struct Bank2Report
{
    std::vector<DmxDefault> nonZeroDefaults;
    std::vector<RuleSlot> usedSlots;
};

// `bytes` must be the 2048 bytes of a parameter block.
Bank1Report inspectBank1(std::span<const std::uint8_t> bytes);
// `bytes` must be the 512 + 1024 x 32 bytes of bank2.bin.
Bank2Report inspectBank2(std::span<const std::uint8_t> bytes);

// True for the bytes of the parameter block that a named field (or the checksum) covers.
bool isNamedBank1Byte(std::size_t offset);

// The address of four bytes of the parameter block ("192.168.2.205").
std::string dottedAddress(std::span<const std::uint8_t> bank1, std::size_t offset);

std::string functionName(std::uint8_t functionCode);
// "3 (read holding registers)": a function code with its name in the user's language.
std::string functionText(std::uint8_t functionCode, const LangStrings& strings);
std::string operationName(std::uint8_t operationCode);
// The names of the set bits, joined by "+", or "none".
std::string optionNames(std::uint8_t options);
std::string dataFormatNames(std::uint8_t dataFormat);

} // namespace telvan

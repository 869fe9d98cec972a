#pragma once
// One Modbus rule as the device runs it: typed values read from a row of the access table.
#include <cstdint>

namespace telvan {

// Modbus function codes (Modbus Application Protocol V1.1b3, chapter 6).
namespace modbus {
inline constexpr std::uint8_t kReadCoils = 1;
inline constexpr std::uint8_t kReadDiscreteInputs = 2;
inline constexpr std::uint8_t kReadHoldingRegisters = 3;
inline constexpr std::uint8_t kReadInputRegisters = 4;
inline constexpr std::uint8_t kWriteSingleCoil = 5;
inline constexpr std::uint8_t kWriteSingleRegister = 6;
inline constexpr std::uint8_t kWriteMultipleCoils = 15;
inline constexpr std::uint8_t kWriteMultipleRegisters = 16;
} // namespace modbus

namespace dataformat {
inline constexpr std::uint8_t kLittleEndian = 0x01;
inline constexpr std::uint8_t kFloatConversion = 0x02;
inline constexpr std::uint8_t kSigned = 0x04;
} // namespace dataformat

namespace options {
inline constexpr std::uint8_t kOnChange = 0x01;
inline constexpr std::uint8_t kSwap = 0x04;
inline constexpr std::uint8_t kSwapWord = 0x08;
inline constexpr std::uint8_t kOnCommand = 0x10;
} // namespace options

struct RuleRecord
{
    std::uint16_t Position = 0;
    std::uint16_t StartBit = 0;
    std::uint32_t PollTime = 0;
    std::uint8_t SlaveId = 0;
    std::uint8_t FunctionCode = 0;
    std::uint16_t Address = 0;
    std::uint16_t NPoint = 0;
    std::uint16_t TopicIndex = 0;
    std::uint32_t MaxError = 0;
    std::uint8_t DataFormat = 0;
    std::uint8_t OperationCode = 0;
    std::uint8_t ByteCount = 0;
    std::uint8_t Options = 0;

    bool operator==(const RuleRecord&) const = default;
};

} // namespace telvan

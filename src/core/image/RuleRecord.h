#pragma once
// bank2.bin: 512 DMX default bytes, then the table of compiled Modbus rules.
#include "files/DeviceLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace telvan {

// Device address where the updater places bank2.bin.
inline constexpr std::uint32_t kBank2DeviceAddress = 0x80000;
inline constexpr std::size_t kRuleRecordSize = 32;
inline constexpr std::size_t kBank2Size = kDmxChannelSlots + kRuleSlots * kRuleRecordSize;
inline constexpr std::uint32_t kDmxDefaultsDeviceAddress = kBank2DeviceAddress;
inline constexpr std::uint32_t kRuleTableDeviceAddress = kBank2DeviceAddress + kDmxChannelSlots;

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

// Offsets of the fields in a rule record's 32 bytes; the bytes between them are reserved.
namespace rulefield {
inline constexpr std::size_t kPosition = 0;       // u16
inline constexpr std::size_t kStartBit = 2;       // u16
inline constexpr std::size_t kPollTime = 4;       // u32, milliseconds
inline constexpr std::size_t kSlaveId = 8;        // u8
inline constexpr std::size_t kFunctionCode = 9;   // u8
inline constexpr std::size_t kAddress = 10;       // u16
inline constexpr std::size_t kNPoint = 12;        // u16
inline constexpr std::size_t kTopicIndex = 20;    // u16
inline constexpr std::size_t kMaxError = 24;      // u32
inline constexpr std::size_t kDataFormat = 28;    // u8
inline constexpr std::size_t kOperationCode = 29; // u8
inline constexpr std::size_t kByteCount = 30;     // u8
inline constexpr std::size_t kOptions = 31;       // u8
} // namespace rulefield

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

// Writes the record's 32 bytes, reserved fields as zeros.
void serializeRuleRecord(const RuleRecord& record, std::span<std::uint8_t, kRuleRecordSize> bytes);
RuleRecord parseRuleRecord(std::span<const std::uint8_t, kRuleRecordSize> bytes);

} // namespace telvan

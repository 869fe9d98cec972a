#pragma once
// bank2.bin: 512 DMX default bytes, then the table of rule records, 32 bytes each.
#include "files/DeviceLimits.h"
#include "model/RuleRecord.h"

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

// Writes the record's 32 bytes, reserved fields as zeros.
void serializeRuleRecord(const RuleRecord& record, std::span<std::uint8_t, kRuleRecordSize> bytes);
RuleRecord parseRuleRecord(std::span<const std::uint8_t, kRuleRecordSize> bytes);

} // namespace telvan

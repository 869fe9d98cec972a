#pragma once
// The limits of the DMX line, of Modbus and of the converter, each named once, for the checks
// of the editors and for the device images alike.
#include <cstddef>
#include <cstdint>

namespace telvan {

// DMX512 (ANSI E1.11, 8.5) carries at most 512 channel slots per universe.
inline constexpr std::size_t kDmxChannelSlots = 512;

// The converter's internal data areas: Read rules fill one of 1,500 bytes, Write rules take
// their values from another of the same size.
inline constexpr int kDataAreaBytes = 1500;

// The access table editor holds 512 rules in each of its two tables.
inline constexpr int kAccessRuleRows = 512;
// bank2.bin holds 1,024 compiled rule records.
inline constexpr std::size_t kRuleSlots = 1024;

// Modbus over serial line V1.02, 2.2: unicast slave addresses are 1 to 247.
inline constexpr int kMaxSlaveId = 247;
// Modbus Application Protocol V1.1b3, 4.4: data addresses are 0 to 65535.
inline constexpr int kMaxAddress = 65535;
// Modbus Application Protocol V1.1b3, the quantity each request can carry:
inline constexpr int kMaxReadRegisters = 125;  // 6.3 Read Holding Registers
inline constexpr int kMaxReadBits = 2000;      // 6.1 Read Coils
inline constexpr int kMaxWriteRegisters = 123; // 6.12 Write Multiple Registers
inline constexpr int kMaxWriteCoils = 1968;    // 6.11 Write Multiple Coils
// The Modbus master's reply time-out and the pause after each request, in milliseconds.
inline constexpr int kMaxTimeoutMs = 100000;
inline constexpr int kMaxCyclicDelayMs = 10000;

} // namespace telvan

#pragma once
// bank1.bin: the 2048-byte parameter block of the converter, little-endian, with a checksum.
#include <array>
#include <cstddef>
#include <cstdint>

namespace telvan {

inline constexpr std::size_t kParameterBlockSize = 2048;
// Device address where the updater places bank1.bin.
inline constexpr std::uint32_t kBank1DeviceAddress = 0x07000;

// Offsets of the fields this tool sets.
namespace block {
inline constexpr std::size_t kModbusTimeout = 32;       // u32, milliseconds
inline constexpr std::size_t kModbusCyclicDelay = 36;   // u32, milliseconds
inline constexpr std::size_t kIpAddress = 40;           // 4 x u8, most significant first
inline constexpr std::size_t kSubnetMask = 44;          // 4 x u8
inline constexpr std::size_t kGatewayAddress = 48;      // 4 x u8; 255.255.255.255: no gateway
inline constexpr std::size_t kRuleCount = 72;           // u32
inline constexpr std::size_t kModbusSerialRs232 = 97;   // u8, 1 = RS232, 0 = RS485
inline constexpr std::size_t kRuleTableAddress = 196;   // u32
inline constexpr std::size_t kModbusBaudRate = 400;     // u32, bit/s
inline constexpr std::size_t kModbusParity = 424;       // u8, 0 none, 1 odd, 2 even
inline constexpr std::size_t kModbusStopBits = 430;     // u8, 0 = one, 2 = two
inline constexpr std::size_t kModbusDataBits = 436;     // u8
inline constexpr std::size_t kDmxInChannels = 476;      // u16
inline constexpr std::size_t kDmxOutChannels = 478;     // u16
inline constexpr std::size_t kDmxDefaultsAddress = 480; // u32
inline constexpr std::size_t kChecksum = 2044;          // u32, sum of bytes 0 to 2043
} // namespace block

// A reserved field whose default is not zero; the device defines its meaning.
struct ReservedDefault
{
    std::size_t offset;
    std::size_t width; // 1, 2 or 4 bytes
    std::uint32_t value;
};

inline constexpr std::array<ReservedDefault, 13> kReservedDefaults = {{
    {0, 4, 250000},
    {4, 4, 250000},
    {12, 4, 9600},
    {52, 2, 10000},
    {54, 2, 10001},
    {56, 2, 10001},
    {437, 1, 8},
    {438, 1, 8},
    {439, 1, 8},
    {440, 1, 8},
    {441, 1, 8},
    {442, 1, 8},
    {443, 1, 8},
}};

using ParameterBlock = std::array<std::uint8_t, kParameterBlockSize>;

// All 2048 bytes set to the defaults of the layout.
void ResetParameterBlock(ParameterBlock& block);

// The sum of bytes 0 to 2043, each unsigned.
std::uint32_t blockChecksum(const ParameterBlock& block);

} // namespace telvan

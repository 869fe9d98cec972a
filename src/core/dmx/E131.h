#pragma once
// sACN (ANSI E1.31) data packets: 512 DMX slots of one universe, as lighting desks send them
// over UDP (port 5568, multicast group 239.255.H.L for universe H * 256 + L).
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan::e131 {

inline constexpr std::uint16_t kPort = 5568;
inline constexpr std::size_t kSlots = 512;
inline constexpr std::size_t kPacketBytes = 638; // with 512 slots and the start code
inline constexpr std::uint16_t kFirstUniverse = 1;
inline constexpr std::uint16_t kLastUniverse = 63999;

struct DataPacket
{
    std::array<std::uint8_t, 16> cid{};
    std::string sourceName;
    std::uint8_t priority = 100;
    std::uint16_t syncAddress = 0; // 0: not synchronized
    std::uint8_t sequence = 0;
    std::uint8_t options = 0; // bit 6: stream terminated, bit 5: preview data
    std::uint16_t universe = 1;
    std::uint8_t startCode = 0;
    std::vector<std::uint8_t> levels; // the slots after the start code, up to 512
};

// The packet's bytes: root, framing and DMP layers, each with its flags and length.
std::vector<std::uint8_t> encode(const DataPacket& packet);

// A data packet, or nothing for bytes that are not one (another ACN packet, a wrong vector or
// length, a universe outside 1 to 63999, more than 512 slots).
std::optional<DataPacket> decode(std::span<const std::uint8_t> bytes);

// "239.255.0.1" for universe 1.
std::string multicastGroup(std::uint16_t universe);

inline constexpr std::uint8_t kStreamTerminated = 0x40;
// A source that sends nothing for this long has stopped (E1.31-2018, 6.7.1 network data loss).
inline constexpr std::chrono::milliseconds kNetworkDataLossTime{2500};
inline constexpr std::uint8_t kPreviewData = 0x80;

} // namespace telvan::e131

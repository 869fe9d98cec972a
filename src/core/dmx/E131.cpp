/*
 * Builds and parses E1.31 data packets as flat byte arrays at fixed offsets: encode appends the
 * root, framing and DMP layers in order, and decode checks the same fixed fields and lengths
 * before reading values back from the same offsets.
 */
#include "dmx/E131.h"

#include "base/BigEndian.h"

#include <algorithm>
#include <cstring>

namespace telvan::e131 {

namespace {

constexpr std::uint8_t kAcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr std::uint32_t kRootVectorData = 0x00000004;
constexpr std::uint32_t kFramingVectorData = 0x00000002;
constexpr std::uint8_t kDmpVectorSetProperty = 0x02;
constexpr std::uint8_t kDmpAddressType = 0xA1;
// Where each layer begins.
constexpr std::size_t kRootFlags = 16;
constexpr std::size_t kFramingFlags = 38;
constexpr std::size_t kDmpFlags = 115;
constexpr std::size_t kHeaderBytes = 125; // before the start code

// The flags (0x7) and the length of the PDU from `at` to the packet's end.
std::uint16_t flagsAndLength(std::size_t total, std::size_t at)
{
    // Only the low 12 bits carry the length, counted from the layer's flags to the packet's end;
    // with 512 slots the packet is 638 bytes, so the root layer gets 638 - 16 = 622, the framing
    // layer 600 and the DMP layer 523.
    return static_cast<std::uint16_t>(0x7000 | ((total - at) & 0x0FFF));
}

} // namespace

std::vector<std::uint8_t> encode(const DataPacket& packet)
{
    // Levels beyond 512 are dropped; total is the 125 header bytes, the start code and the slots,
    // so 512 slots give 638.
    const std::size_t slots = std::min(packet.levels.size(), kSlots);
    const std::size_t total = kHeaderBytes + 1 + slots;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    // Root layer.
    appendU16BigEndian(bytes, 0x0010);
    appendU16BigEndian(bytes, 0x0000);
    bytes.insert(bytes.end(), std::begin(kAcnIdentifier), std::end(kAcnIdentifier));
    appendU16BigEndian(bytes, flagsAndLength(total, kRootFlags));
    appendU32BigEndian(bytes, kRootVectorData);
    bytes.insert(bytes.end(), packet.cid.begin(), packet.cid.end());
    // Framing layer.
    appendU16BigEndian(bytes, flagsAndLength(total, kFramingFlags));
    appendU32BigEndian(bytes, kFramingVectorData);
    std::array<std::uint8_t, 64> name{};
    // At most 63 bytes are copied so the 64-byte field keeps a terminating zero, which decode
    // reads up to.
    std::copy_n(packet.sourceName.begin(), std::min<std::size_t>(packet.sourceName.size(), 63),
                name.begin());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(packet.priority);
    appendU16BigEndian(bytes, packet.syncAddress);
    bytes.push_back(packet.sequence);
    bytes.push_back(packet.options);
    appendU16BigEndian(bytes, packet.universe);
    // DMP layer.
    appendU16BigEndian(bytes, flagsAndLength(total, kDmpFlags));
    bytes.push_back(kDmpVectorSetProperty);
    bytes.push_back(kDmpAddressType);
    appendU16BigEndian(bytes, 0x0000); // first property address
    appendU16BigEndian(bytes, 0x0001); // address increment
    // The property count covers the start code as well as the slots: 513 for a full universe.
    appendU16BigEndian(bytes, static_cast<std::uint16_t>(slots + 1));
    bytes.push_back(packet.startCode);
    bytes.insert(bytes.end(), packet.levels.begin(),
                 packet.levels.begin() + static_cast<std::ptrdiff_t>(slots));
    return bytes;
}

std::optional<DataPacket> decode(std::span<const std::uint8_t> bytes)
{
    // Sizes outside 126 to 638 bytes, from a start code alone to a full universe, cannot be a data
    // packet.
    if (bytes.size() < kHeaderBytes + 1 || bytes.size() > kHeaderBytes + 1 + kSlots)
        return std::nullopt;
    const std::size_t total = bytes.size();
    if (u16BigEndianAt(bytes, 0) != 0x0010 || u16BigEndianAt(bytes, 2) != 0 ||
        !std::equal(std::begin(kAcnIdentifier), std::end(kAcnIdentifier), bytes.begin() + 4) ||
        u32BigEndianAt(bytes, 18) != kRootVectorData ||
        u32BigEndianAt(bytes, 40) != kFramingVectorData || bytes[117] != kDmpVectorSetProperty ||
        bytes[118] != kDmpAddressType || u16BigEndianAt(bytes, 119) != 0 ||
        u16BigEndianAt(bytes, 121) != 1)
        return std::nullopt;
    // Each layer's length must run exactly to the end of the datagram and its top flag nibble must
    // be 0x7, so extra or missing bytes reject the packet.
    for (const std::size_t layer : {kRootFlags, kFramingFlags, kDmpFlags})
        if ((u16BigEndianAt(bytes, layer) & 0x0FFF) != total - layer ||
            (bytes[layer] & 0xF0) != 0x70)
            return std::nullopt;
    const std::uint16_t count = u16BigEndianAt(bytes, 123);
    // The count must equal the bytes from the start code on: a 638-byte packet needs 513.
    if (count != total - kHeaderBytes)
        return std::nullopt;
    DataPacket packet;
    std::copy_n(bytes.begin() + 22, packet.cid.size(), packet.cid.begin());
    const auto name = bytes.subspan(44, 64);
    // The name ends at its first zero byte, or after all 64 when there is none.
    packet.sourceName.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    packet.priority = bytes[108];
    packet.syncAddress = u16BigEndianAt(bytes, 109);
    packet.sequence = bytes[111];
    packet.options = bytes[112];
    packet.universe = u16BigEndianAt(bytes, 113);
    if (packet.universe < kFirstUniverse || packet.universe > kLastUniverse)
        return std::nullopt;
    packet.startCode = bytes[125];
    packet.levels.assign(bytes.begin() + kHeaderBytes + 1, bytes.end());
    return packet;
}

std::string multicastGroup(std::uint16_t universe)
{
    // The universe's high byte and low byte become the last two parts: universe 300 gives
    // 239.255.1.44.
    return "239.255." + std::to_string(universe >> 8) + "." + std::to_string(universe & 0xFF);
}

} // namespace telvan::e131

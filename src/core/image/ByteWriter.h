/*
 * Writes and reads unsigned 8-, 16- and 32-bit fields at byte offsets, least significant byte
 * first whatever the host's byte order; the caller keeps each field inside the span.
 */
#pragma once
// Little-endian fields in byte images, built from shifts.
#include <cstddef>
#include <cstdint>
#include <span>

namespace telvan {

inline void putU8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value)
{
    bytes[offset] = value;
}

inline void putU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    // Example: 0x12345678 at offset 4 puts 78 56 34 12 into bytes 4 to 7.
    for (std::size_t byte = 0; byte < 4; ++byte)
        bytes[offset + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

inline std::uint16_t getU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The bytes promote to int before the shift, so the high byte keeps its bits.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t getU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t byte = 0; byte < 4; ++byte)
        value |= static_cast<std::uint32_t>(bytes[offset + byte]) << (8 * byte);
    return value;
}

} // namespace telvan

#pragma once
// Fields in network byte order (high byte first), as Modbus, E1.31 and IP write them: appended to
// a byte buffer (a vector of bytes or a string) and read back at an offset.
#include <cstddef>
#include <cstdint>
#include <span>

namespace telvan {

template <class Bytes> void appendU16BigEndian(Bytes& bytes, std::uint16_t value)
{
    using Byte = typename Bytes::value_type;
    bytes.push_back(static_cast<Byte>(value >> 8));
    bytes.push_back(static_cast<Byte>(value & 0xFF));
}

template <class Bytes> void appendU32BigEndian(Bytes& bytes, std::uint32_t value)
{
    appendU16BigEndian(bytes, static_cast<std::uint16_t>(value >> 16));
    appendU16BigEndian(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
}

inline std::uint16_t u16BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

inline std::uint32_t u32BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16BigEndianAt(bytes, at)) << 16 |
           u16BigEndianAt(bytes, at + 2);
}

} // namespace telvan

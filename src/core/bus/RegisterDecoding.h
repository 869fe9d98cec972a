#pragma once
// One reading in every interpretation: registers as 16-bit values, and each pair as 32-bit
// integers and floats in the four byte and word orders, with the order a rule's Swap and SwapWord
// select. Only what the bytes hold: the device's own conversions (Float Conv, Operation, Endian,
// Signed) are not modelled.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace telvan {

// A pair of registers as bytes A B (the first register, high byte first) and C D (the second).
enum class ByteOrder { ABCD, CDAB, BADC, DCBA };
inline constexpr std::array<ByteOrder, 4> kByteOrders = {ByteOrder::ABCD, ByteOrder::CDAB,
                                                         ByteOrder::BADC, ByteOrder::DCBA};
const char* byteOrderName(ByteOrder order);

// The order in which a rule places a register pair in the data area: Swap exchanges the bytes
// of each register, SwapWord the two registers.
ByteOrder selectedOrder(bool swap, bool swapWord);
// The Swap and SwapWord that select `order`.
std::pair<bool, bool> swapsOf(ByteOrder order);

struct Decoded16
{
    std::size_t start = 0;
    std::uint16_t raw = 0;
    // As read (AB) and with its bytes exchanged (BA).
    std::uint16_t unsignedAB = 0;
    std::int16_t signedAB = 0;
    std::uint16_t unsignedBA = 0;
    std::int16_t signedBA = 0;
};

struct Decoded32
{
    std::size_t start = 0;
    // Indexed as kByteOrders.
    std::array<std::uint32_t, 4> unsigned32{};
    std::array<std::int32_t, 4> signed32{};
    std::array<float, 4> float32{};
};

struct RegisterDecoding
{
    std::vector<std::uint16_t> registers;
    std::vector<Decoded16> singles;
    // One for each start with a register after it.
    std::vector<Decoded32> pairs;
    ByteOrder selected = ByteOrder::ABCD;
};

RegisterDecoding decodeRegisters(std::span<const std::uint16_t> registers, bool swap,
                                 bool swapWord);

// "3.1415927", "-0", "NaN", "inf", "-inf", "1.4012985e-45": every float told apart.
std::string floatText(float value);

// The decoding as lines, in no language: "registers: 0x4049 0x0FDB", "[0] AB u16 16457 s16 16457
// | BA u16 18752 s16 18752", "[0-1] ABCD 0x40490FDB u32 ... s32 ... f32 3.14159274", the order
// the rule's Swap and SwapWord select marked "<- Swap/SwapWord".
std::vector<std::string> decodingLines(const RegisterDecoding& decoding);

} // namespace telvan

/*
 * Turns a run of 16-bit registers into every reading its bytes allow. decodeRegisters copies the
 * registers and reads each one as unsigned and signed, both as read and with its bytes exchanged.
 * For every register that has another after it, it also builds the pair in all four byte orders
 * through `ordered`, and stores the results indexed as kByteOrders. selectedOrder maps a rule's
 * Swap and SwapWord flags to one of those orders, and swapsOf maps the order back to the flags.
 * decodingLines renders the result as language-free text, using `hex` for raw values and floatText
 * for floats, and marks the selected order.
 */
#include "bus/RegisterDecoding.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace telvan {

namespace {

// Splits the first register into bytes A and B (high byte first) and the second into C and D, then
// joins four of them from most to least significant in the order named. For 0x4049 and 0x0FDB this
// gives 0x40490FDB for ABCD, 0x0FDB4049 for CDAB, 0x4940DB0F for BADC and 0xDB0F4940 for DCBA.
std::uint32_t ordered(std::uint16_t first, std::uint16_t second, ByteOrder order)
{
    const std::uint8_t a = first >> 8, b = first & 0xFF, c = second >> 8, d = second & 0xFF;
    const auto join = [](std::uint8_t w, std::uint8_t x, std::uint8_t y, std::uint8_t z) {
        return static_cast<std::uint32_t>(w) << 24 | static_cast<std::uint32_t>(x) << 16 |
               static_cast<std::uint32_t>(y) << 8 | z;
    };
    switch (order) {
    case ByteOrder::ABCD:
        return join(a, b, c, d);
    case ByteOrder::CDAB:
        return join(c, d, a, b);
    case ByteOrder::BADC:
        return join(b, a, d, c);
    case ByteOrder::DCBA:
        return join(d, c, b, a);
    }
    // Reached only for a value outside the four enumerators.
    return 0;
}

// Writes "0x" and then at least `digits` upper-case hex digits, zero-padded. The 16-byte buffer
// holds "0x", eight digits and the terminator, which is the widest a 32-bit value needs.
std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

const char* byteOrderName(ByteOrder order)
{
    switch (order) {
    case ByteOrder::ABCD:
        return "ABCD";
    case ByteOrder::CDAB:
        return "CDAB";
    case ByteOrder::BADC:
        return "BADC";
    case ByteOrder::DCBA:
        return "DCBA";
    }
    return "?";
}

// Swap chooses between the byte-exchanged orders (BADC, DCBA) and the rest; SwapWord chooses the
// word-exchanged ones (CDAB, DCBA). Both flags together give DCBA, and neither gives ABCD.
ByteOrder selectedOrder(bool swap, bool swapWord)
{
    if (swap)
        return swapWord ? ByteOrder::DCBA : ByteOrder::BADC;
    return swapWord ? ByteOrder::CDAB : ByteOrder::ABCD;
}

// Inverse of selectedOrder: the first flag is Swap and the second is SwapWord, so feeding them
// back to selectedOrder returns `order`.
std::pair<bool, bool> swapsOf(ByteOrder order)
{
    return {order == ByteOrder::BADC || order == ByteOrder::DCBA,
            order == ByteOrder::CDAB || order == ByteOrder::DCBA};
}

RegisterDecoding decodeRegisters(std::span<const std::uint16_t> registers, bool swap, bool swapWord)
{
    RegisterDecoding decoding;
    decoding.registers.assign(registers.begin(), registers.end());
    decoding.selected = selectedOrder(swap, swapWord);
    // Pairs overlap. Three registers give three singles and the pairs [0-1] and [1-2]. One
    // register gives no pair, and an empty span gives neither singles nor pairs.
    for (std::size_t start = 0; start < registers.size(); ++start) {
        const std::uint16_t raw = registers[start];
        // The shifts run on int after promotion, and the cast drops the bits pushed above 16. So
        // 0x4049 becomes 0x404940 before the cast and 0x4940 after it.
        const auto swapped = static_cast<std::uint16_t>((raw << 8) | (raw >> 8));
        decoding.singles.push_back({.start = start,
                                    .raw = raw,
                                    .unsignedAB = raw,
                                    .signedAB = std::bit_cast<std::int16_t>(raw),
                                    .unsignedBA = swapped,
                                    .signedBA = std::bit_cast<std::int16_t>(swapped)});
        if (start + 1 >= registers.size())
            continue;
        Decoded32 pair{.start = start};
        // bit_cast reinterprets the same 32 bits, so signed32 is the two's-complement view and
        // float32 the IEEE view of unsigned32 for the same order.
        for (std::size_t index = 0; index < kByteOrders.size(); ++index) {
            const std::uint32_t value =
                ordered(registers[start], registers[start + 1], kByteOrders[index]);
            pair.unsigned32[index] = value;
            pair.signed32[index] = std::bit_cast<std::int32_t>(value);
            pair.float32[index] = std::bit_cast<float>(value);
        }
        decoding.pairs.push_back(pair);
    }
    return decoding;
}

std::string floatText(float value)
{
    // NaN and the infinities are spelled out by hand, so their text does not depend on how the C
    // library prints them.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[32];
    // Nine significant digits tell every float apart.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::vector<std::string> decodingLines(const RegisterDecoding& decoding)
{
    std::vector<std::string> lines;
    std::string raw = "registers:";
    for (const std::uint16_t value : decoding.registers)
        raw += " " + hex(value, 4);
    lines.push_back(raw);
    for (const Decoded16& single : decoding.singles)
        lines.push_back(
            "[" + std::to_string(single.start) + "] AB u16 " + std::to_string(single.unsignedAB) +
            " s16 " + std::to_string(single.signedAB) + " | BA u16 " +
            std::to_string(single.unsignedBA) + " s16 " + std::to_string(single.signedBA));
    // Each pair gives four lines, one per order in kByteOrders order. Only the line whose order
    // equals decoding.selected carries the Swap/SwapWord marker.
    for (const Decoded32& pair : decoding.pairs)
        for (std::size_t index = 0; index < kByteOrders.size(); ++index)
            lines.push_back(
                "[" + std::to_string(pair.start) + "-" + std::to_string(pair.start + 1) + "] " +
                byteOrderName(kByteOrders[index]) + " " + hex(pair.unsigned32[index], 8) + " u32 " +
                std::to_string(pair.unsigned32[index]) + " s32 " +
                std::to_string(pair.signed32[index]) + " f32 " + floatText(pair.float32[index]) +
                (kByteOrders[index] == decoding.selected ? "  <- Swap/SwapWord" : ""));
    return lines;
}

} // namespace telvan

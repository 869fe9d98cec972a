#include "bus/RegisterDecoding.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

struct PairCase
{
    std::uint16_t first;
    std::uint16_t second;
    // ABCD, CDAB, BADC, DCBA: the 32-bit value, signed, and the float as text.
    std::array<std::uint32_t, 4> unsigned32;
    std::array<std::int32_t, 4> signed32;
    std::array<const char*, 4> float32;
};

// Worked from the bytes A B C D (the first register high byte first, then the second); the
// floats as Python's struct reads the same four bytes, to nine significant digits.
TEST(RegisterDecodingTest, EveryPairInTheFourOrders)
{
    const PairCase cases[] = {
        // pi as a big-endian float: 40 49 0F DB
        {0x4049,
         0x0FDB,
         {0x40490FDB, 0x0FDB4049, 0x4940DB0F, 0xDB0F4940},
         {1078530011, 266027081, 1228987151, -619755200},
         {"3.14159274", "2.1619829e-29", "789936.938", "-4.03314609e+16"}},
        // Quiet NaN, infinities, the smallest denormal and -0 in ABCD.
        {0x7FC0,
         0x0000,
         {0x7FC00000, 0x00007FC0, 0xC07F0000, 0x0000C07F},
         {2143289344, 32704, -1065418752, 49279},
         {"NaN", "4.5828065e-41", "-3.984375", "6.9054587e-41"}},
        {0x7F80,
         0x0000,
         {0x7F800000, 0x00007F80, 0x807F0000, 0x0000807F},
         {2139095040, 32640, -2139160576, 32895},
         {"inf", "4.57383819e-41", "-1.1663108e-38", "4.6095713e-41"}},
        {0xFF80,
         0x0000,
         {0xFF800000, 0x0000FF80, 0x80FF0000, 0x000080FF},
         {-8388608, 65408, -2130771968, 33023},
         {"-inf", "9.165613e-41", "-2.34180515e-38", "4.62750792e-41"}},
        {0x0000,
         0x0001,
         {0x00000001, 0x00010000, 0x00000100, 0x01000000},
         {1, 65536, 256, 16777216},
         {"1.40129846e-45", "9.18354962e-41", "3.58732407e-43", "2.3509887e-38"}},
        {0x8000,
         0x0000,
         {0x80000000, 0x00008000, 0x00800000, 0x00000080},
         {-2147483647 - 1, 32768, 8388608, 128},
         {"-0", "4.59177481e-41", "1.17549435e-38", "1.79366203e-43"}},
    };
    for (const PairCase& pair : cases) {
        const std::uint16_t registers[] = {pair.first, pair.second};
        const RegisterDecoding decoding = decodeRegisters(registers, false, false);
        ASSERT_EQ(decoding.pairs.size(), 1u);
        for (std::size_t order = 0; order < 4; ++order) {
            SCOPED_TRACE(std::string(byteOrderName(kByteOrders[order])) + " of " +
                         std::to_string(pair.first));
            EXPECT_EQ(decoding.pairs[0].unsigned32[order], pair.unsigned32[order]);
            EXPECT_EQ(decoding.pairs[0].signed32[order], pair.signed32[order]);
            EXPECT_EQ(floatText(decoding.pairs[0].float32[order]), pair.float32[order]);
        }
    }
}

// Each register alone, as read and byte-swapped; a pair from each start; the order Swap and
// SwapWord select, and back.
TEST(RegisterDecodingTest, SinglesPairsAndTheSelectedOrder)
{
    const std::uint16_t registers[] = {0x8000, 0xFF38, 0x0001};
    const RegisterDecoding decoding = decodeRegisters(registers, true, false);
    ASSERT_EQ(decoding.singles.size(), 3u);
    EXPECT_EQ(decoding.singles[0].signedAB, -32768);
    EXPECT_EQ(decoding.singles[0].unsignedBA, 0x0080);
    EXPECT_EQ(decoding.singles[1].signedAB, -200);
    EXPECT_EQ(decoding.singles[1].unsignedBA, 0x38FF);
    EXPECT_EQ(decoding.singles[2].signedBA, 256);
    ASSERT_EQ(decoding.pairs.size(), 2u);
    EXPECT_EQ(decoding.pairs[1].unsigned32[0], 0xFF380001u);
    EXPECT_EQ(decoding.selected, ByteOrder::BADC);
    for (const ByteOrder order : kByteOrders) {
        const auto [swap, swapWord] = swapsOf(order);
        EXPECT_EQ(selectedOrder(swap, swapWord), order);
    }
    EXPECT_TRUE(decodeRegisters({}, false, false).pairs.empty());
    const std::vector<std::string> lines = decodingLines(decoding);
    EXPECT_EQ(lines.front(), "registers: 0x8000 0xFF38 0x0001");
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "[0-1] BADC 0x008038FF u32 8403199 s32 8403199 f32 1.17753899e-38  <- Swap/SwapWord"),
        lines.end());
}

} // namespace
} // namespace telvan

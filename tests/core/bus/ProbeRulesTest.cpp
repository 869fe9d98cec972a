// Where read values land in the data area and what write rules take from it.
#include "bus/ProbeRules.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

// A function-3 rule with only the placement settings; slave and address are left at their
// defaults.
ProbeRule registerRule(int position, int count, bool swap, bool swapWord)
{
    ProbeRule rule;
    rule.function = 3;
    rule.position = position;
    rule.count = count;
    rule.swap = swap;
    rule.swapWord = swapWord;
    return rule;
}

TEST(ProbeRulesTest, RegistersLandHighByteFirstWithSwapAndSwapWord)
{
    const std::vector<std::uint16_t> registers = {0x1122, 0x3344, 0x5566};
    struct Case
    {
        bool swap, swapWord;
        std::array<std::uint8_t, 6> bytes;
    };
    // With three registers SwapWord exchanges the first pair; the odd last one stays.
    const Case cases[] = {
        {false, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {true, false, {0x22, 0x11, 0x44, 0x33, 0x66, 0x55}},
        {false, true, {0x33, 0x44, 0x11, 0x22, 0x55, 0x66}},
        {true, true, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << c.swap << ", swapWord " << c.swapWord);
        const ProbeRule rule = registerRule(10, 3, c.swap, c.swapWord);
        DataBytes area{};
        placeRegisters(rule, registers, area);
        // Three registers at position 10 fill bytes 10 to 15; bytes 9 and 16 stay zero, so nothing
        // is written outside them.
        EXPECT_EQ(area[9], 0);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(area[10 + i], c.bytes[i]) << "byte " << 10 + i;
        EXPECT_EQ(area[16], 0);
        // registersAt undoes the same swaps, so reading back gives the registers in their original
        // order whatever the flags.
        EXPECT_EQ(registersAt(rule, area), registers);
    }
}

TEST(ProbeRulesTest, BitsLandFromStartBitAcrossBytesAndStopAtTheAreaEnd)
{
    ProbeRule rule;
    rule.function = 1;
    rule.position = 20;
    // Start bit 6 at byte 20: the four bits fill bits 6 and 7 there, then bits 0 and 1 of byte 21.
    rule.startBit = 6;
    rule.count = 4;
    DataBytes area{};
    area[20] = 0x01; // bit 0 belongs to no rule and stays
    area[21] = 0xFF;
    const std::vector<std::uint8_t> bits = {1, 0, 1, 0};
    placeBits(rule, bits, area);
    EXPECT_EQ(area[20], 0x41); // bits 6 = 1, 7 = 0
    EXPECT_EQ(area[21], 0xFD); // bit 0 = 1, bit 1 = 0, the rest as they were
    EXPECT_EQ(bitsAt(rule, area), bits);

    // At the area's last byte from bit 7, only one bit fits and the other three are dropped,
    // giving 0x80.
    rule.position = kDataAreaBytes - 1;
    rule.startBit = 7;
    DataBytes end{};
    placeBits(rule, std::vector<std::uint8_t>{1, 1, 1, 1}, end);
    EXPECT_EQ(end[kDataAreaBytes - 1], 0x80);

    const ProbeRule registers = registerRule(kDataAreaBytes - 1, 2, false, false);
    // Likewise, two registers from the last byte keep only the first one's high byte, 0xAB.
    placeRegisters(registers, std::vector<std::uint16_t>{0xABCD, 0x1234}, end);
    EXPECT_EQ(end[kDataAreaBytes - 1], 0xAB);
}

TEST(ProbeRulesTest, TakesEnabledRulesWithTheBuildersFunctionCodes)
{
    CellTable table = blankAccessTable(AccessTableKind::Write);
    const auto set = [&](int row, const char* attribute, const char* text) {
        table.set(accessColumnOf(AccessTableKind::Write, attribute), row, text);
    };
    // Holding counts 1 and 4 map to functions 6 and 16, and a single coil to 5; the type is
    // matched in any case. The disabled row is dropped, while slave 248 and a write of input
    // registers are kept but invalid.
    const char* rows[][6] = {
        // slave, type, address, NPoint, Position, Enable
        {"3", "Holding Register", "100", "1", "0", "Y"},
        {"3", "holding register", "100", "4", "2", "Y"},
        {"4", "Coil Status", "7", "1", "10", "Y"},
        {"5", "Coil Status", "7", "9", "11", "N"},
        {"248", "Coil Status", "7", "9", "11", "Y"},
        {"6", "Input Register", "7", "1", "11", "Y"},
    };
    // `row` starts at 1 and counts every table row, so the rules keep their table row numbers.
    for (int row = 1; const auto& cells : rows) {
        set(row, access::kSlaveId, cells[0]);
        set(row, access::kType, cells[1]);
        set(row, access::kAddress, cells[2]);
        set(row, access::kNPoint, cells[3]);
        set(row, access::kPosition, cells[4]);
        set(row, access::kEnable, cells[5]);
        set(row, access::kPollTime, "0");
        set(row, access::kMaxError, "0");
        set(row, access::kOnChange, "N");
        ++row;
    }
    const std::vector<ProbeRule> rules = probeRules(table, AccessTableKind::Write);
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].function, 6);
    EXPECT_EQ(rules[1].function, 16);
    EXPECT_EQ(rules[2].function, 5);
    EXPECT_TRUE(rules[2].bits());
    // Row 4 is disabled and dropped, so the fourth rule is table row 5.
    EXPECT_EQ(rules[3].row, 5);
    EXPECT_FALSE(rules[3].valid); // slave 248
    EXPECT_FALSE(rules[4].valid); // no write function for input registers
    // Only the three valid rules become requests, and slave 3, with two rules, is listed once.
    const WritePlan plan = writePlan(rules);
    EXPECT_EQ(plan.requests, 3);
    EXPECT_EQ(plan.slaves, (std::vector<int>{3, 4}));
}

} // namespace
} // namespace telvan

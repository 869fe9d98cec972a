/*
 * Builds probe rules from the device's rules, checking each field against what a request of its
 * function can carry, and maps rule data to and from the data area. Placing registers and reading
 * them back share registerByte, so Swap and SwapWord lay bytes out the same way in both
 * directions. Bit rules count from the least significant bit of byte Position, moved on by Start
 * Bit. writePlan sums up the requests and slaves of the valid write rules.
 */
#include "bus/ProbeRules.h"

#include "base/Text.h"
#include "model/RuleCompiler.h"
#include "model/RuleRecord.h"

#include <algorithm>
#include <set>

namespace telvan {

namespace {

// An unknown function allows 0 points, so the count check in probeRules fails for it.
int maxCount(std::uint8_t function)
{
    switch (function) {
    case modbus::kReadCoils:
    case modbus::kReadDiscreteInputs:
        return kMaxReadBits;
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
        return kMaxReadRegisters;
    case modbus::kWriteSingleCoil:
    case modbus::kWriteSingleRegister:
        return 1;
    case modbus::kWriteMultipleCoils:
        return kMaxWriteCoils;
    case modbus::kWriteMultipleRegisters:
        return kMaxWriteRegisters;
    default:
        return 0;
    }
}

// The data area byte of register `index`'s high or low byte, after SwapWord and Swap.
int registerByte(const ProbeRule& rule, int index, bool high)
{
    // SwapWord exchanges each register with its partner index^1 only when that partner lies within
    // the count: with count 3, registers 0 and 1 trade places and register 2 stays.
    int slot = index;
    if (rule.swapWord && (index ^ 1) < rule.count)
        slot = index ^ 1;
    // The high byte comes first unless Swap is set.
    const bool first = high != rule.swap;
    // Position 10, count 2, SwapWord, no Swap: register 1's high byte goes to byte 10.
    return rule.position + 2 * slot + (first ? 0 : 1);
}

} // namespace

bool ProbeRule::bits() const
{
    // Coils and discrete inputs, read or written, are the bit rules.
    return function == modbus::kReadCoils || function == modbus::kReadDiscreteInputs ||
           function == modbus::kWriteSingleCoil || function == modbus::kWriteMultipleCoils;
}

std::vector<ProbeRule> probeRules(const Configuration& configuration)
{
    return probeRules(configuration.sent);
}

std::vector<ProbeRule> probeRules(const std::vector<SentRule>& sentRules)
{
    std::vector<ProbeRule> rules;
    rules.reserve(sentRules.size());
    for (const SentRule& sent : sentRules) {
        const RuleRecord& record = sent.record;
        ProbeRule rule{.table = sent.table,
                       .row = sent.row,
                       .slave = record.SlaveId,
                       .function = record.FunctionCode,
                       .address = record.Address,
                       .count = record.NPoint,
                       .position = record.Position,
                       .startBit = record.StartBit,
                       .swap = (record.Options & options::kSwap) != 0,
                       .swapWord = (record.Options & options::kSwapWord) != 0,
                       .mnemonic = sent.mnemonic};
        // Start bit is checked only for bit rules, where it must name a bit of one byte.
        rule.valid = rule.function != 0 && rule.slave >= 1 && rule.slave <= kMaxSlaveId &&
                     rule.count >= 1 && rule.count <= maxCount(rule.function) &&
                     rule.position < kDataAreaBytes && (!rule.bits() || rule.startBit <= 7);
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<ProbeRule> probeRules(const CellTable& table, AccessTableKind kind)
{
    return probeRules(rulesOf(table, kind));
}

void placeRegisters(const ProbeRule& rule, std::span<const std::uint16_t> registers,
                    DataBytes& area)
{
    // Each byte is dropped separately, so a register that straddles the end keeps the byte that
    // fits.
    for (int index = 0; index < static_cast<int>(registers.size()); ++index) {
        const std::uint16_t value = registers[static_cast<std::size_t>(index)];
        const int high = registerByte(rule, index, true), low = registerByte(rule, index, false);
        if (high < kDataAreaBytes)
            area[static_cast<std::size_t>(high)] = static_cast<std::uint8_t>(value >> 8);
        if (low < kDataAreaBytes)
            area[static_cast<std::size_t>(low)] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

void placeBits(const ProbeRule& rule, std::span<const std::uint8_t> bits, DataBytes& area)
{
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const std::size_t bit = static_cast<std::size_t>(rule.position) * 8 +
                                static_cast<std::size_t>(rule.startBit) + k;
        // Later bits only lie further on, so the first one past the area ends the loop.
        if (bit >= area.size() * 8)
            break;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        if (bits[k])
            area[bit / 8] |= mask;
        else
            area[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

std::pair<int, int> ruleBytes(const ProbeRule& rule)
{
    // A count below 1 still covers the rule's first byte. Bit rule at position 4, start bit 6,
    // count 4: last bit 41, bytes 4 to 5.
    const long long count = std::max(rule.count, 1);
    const long long lastBit =
        rule.bits() ? static_cast<long long>(rule.position) * 8 + rule.startBit + count - 1
                    : (static_cast<long long>(rule.position) + 2 * count) * 8 - 1;
    // Only the last byte is cut at the end of the area; the first is Position as it stands.
    return {rule.position, static_cast<int>(std::min<long long>(lastBit / 8, kDataAreaBytes - 1))};
}

std::vector<std::uint16_t> registersAt(const ProbeRule& rule, const DataBytes& area)
{
    const auto byteAt = [&area](int byte) -> std::uint16_t {
        // Bytes past the end of the area read as zero.
        return byte < kDataAreaBytes ? area[static_cast<std::size_t>(byte)] : 0;
    };
    // A negative count gives no values.
    std::vector<std::uint16_t> registers(static_cast<std::size_t>(std::max(rule.count, 0)));
    for (int index = 0; index < rule.count; ++index)
        registers[static_cast<std::size_t>(index)] =
            static_cast<std::uint16_t>(byteAt(registerByte(rule, index, true)) << 8 |
                                       byteAt(registerByte(rule, index, false)));
    return registers;
}

std::vector<std::uint8_t> bitsAt(const ProbeRule& rule, const DataBytes& area)
{
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(std::max(rule.count, 0)));
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const std::size_t bit = static_cast<std::size_t>(rule.position) * 8 +
                                static_cast<std::size_t>(rule.startBit) + k;
        if (bit < area.size() * 8)
            bits[k] = (area[bit / 8] >> (bit % 8)) & 1u;
    }
    return bits;
}

std::vector<std::uint16_t> valuesAt(const ProbeRule& rule, const DataBytes& area)
{
    if (!rule.bits())
        return registersAt(rule, area);
    const std::vector<std::uint8_t> bits = bitsAt(rule, area);
    // Each bit is widened to one 0 or 1 value.
    return {bits.begin(), bits.end()};
}

WritePlan writePlan(const std::vector<ProbeRule>& rules)
{
    WritePlan plan;
    std::set<int> slaves;
    // Only valid write rules count; the set keeps each slave once and in ascending order.
    for (const ProbeRule& rule : rules)
        if (rule.write() && rule.valid) {
            ++plan.requests;
            slaves.insert(rule.slave);
        }
    plan.slaves.assign(slaves.begin(), slaves.end());
    return plan;
}

} // namespace telvan

#pragma once
// What the rules of one access table cover of the converter's data area, and where two rules
// cover the same bits.
#include "files/ModbusAccessFile.h"
#include "lang/Problem.h"
#include "model/Configuration.h"

#include <vector>

namespace telvan {

// The bits one enabled rule covers, counted from bit 0 of byte 0 of its data area: a register
// rule 16 bits per register from byte Position, a bit rule NPoint bits from bit Start Bit of byte
// Position. Cut at the end of the area.
struct RuleSpan
{
    int row = 0; // 1-based row of its table
    bool bits = false;
    int firstBit = 0;
    int bitCount = 0;
    // The bits the rule asks for past the end of the data area, which no byte holds.
    int overflowBits = 0;

    int firstByte() const { return firstBit / 8; }
    int lastByte() const { return (firstBit + bitCount - 1) / 8; }
    bool operator==(const RuleSpan&) const = default;
};

// The colour of the rule of `row` on every map, as hue, saturation and value: neighbouring rows
// differ clearly, as the golden angle spreads the hues.
inline constexpr int kRuleSaturation = 110;
inline constexpr int kRuleValue = 235;
inline int ruleHue(int row)
{
    return static_cast<int>(row * 137.508) % 360;
}

// The spans of the rules the device runs, in row order. A rule of a type the device does not
// know, with no points or a Position past the area covers nothing here (its checks report it).
std::vector<RuleSpan> ruleSpans(const std::vector<SentRule>& rules);
// The same for one table as an editor holds it, read as the device would run it.
std::vector<RuleSpan> ruleSpans(const CellTable& table, AccessTableKind kind);

// Every two rules that cover a common bit, as a problem on each of the two rows: a warning in
// the Read table, where two rules would fill the same bytes; information in the Write table,
// where several rules may take the same bytes on purpose.
std::vector<Problem> overlapProblems(const CellTable& table, AccessTableKind kind);

// The bytes of a span as the user reads them: "40–43", or "40" for one byte.
std::string byteRangeText(const RuleSpan& span);

} // namespace telvan

/*
 * Maps each access-table rule to the run of bits it covers in the converter's data area, and finds
 * runs that overlap. Spans come either from the rules as sent to the device or from an editor's
 * cells, and both go through spanOf. overlapProblems sorts the cell spans by start and sweeps
 * them, reporting each overlapping pair once.
 */
#include "analysis/DataArea.h"

#include "base/Text.h"
#include "files/ModbusAccessNames.h"
#include "model/RuleCompiler.h"

#include <algorithm>

namespace telvan {

namespace {

constexpr long long kAreaBits = kDataAreaBytes * 8;

// The span of `count` points from bit `first`, cut at the end of the area.
std::optional<RuleSpan> spanOf(int row, bool bits, long long first, long long points)
{
    // Bit rules count one bit a point, register rules 16.
    const long long count = bits ? points : 16LL * points;
    // A start outside the area or no points covers nothing.
    if (first < 0 || first >= kAreaBits || count < 1)
        return std::nullopt;
    const long long end = std::min(first + count, kAreaBits);
    // The count is clipped at the area's end and the rest kept as overflow, capped at 2^30 to fit
    // an int. A 4-register rule starting at the last byte keeps 8 bits and overflows 56.
    return RuleSpan{row, bits, static_cast<int>(first), static_cast<int>(end - first),
                    static_cast<int>(std::min<long long>(first + count - end, 1LL << 30))};
}

} // namespace

std::vector<RuleSpan> ruleSpans(const std::vector<SentRule>& rules)
{
    std::vector<RuleSpan> spans;
    for (const SentRule& rule : rules) {
        const RuleRecord& record = rule.record;
        // These are the cases the header leaves to the rule checks.
        if (rule.type() == RuleType::Unknown || record.NPoint < 1 ||
            record.Position >= kDataAreaBytes)
            continue;
        const bool bits = rule.bits();
        // Only bit rules add the start bit; register rules start on a byte boundary. Position 5
        // with Start Bit 3 on a coil rule starts at bit 43.
        if (const std::optional<RuleSpan> span =
                spanOf(rule.row, bits, record.Position * 8LL + (bits ? record.StartBit : 0),
                       record.NPoint))
            spans.push_back(*span);
    }
    return spans;
}

std::vector<RuleSpan> ruleSpans(const CellTable& table, AccessTableKind kind)
{
    // From the cells that name the bytes, whatever the others hold: a rule whose address is
    // still wrong claims its bytes as it will once the address is mended.
    const bool write = kind == AccessTableKind::Write;
    std::vector<RuleSpan> spans;
    const int rows = accessRuleCount(table, kind);
    for (int row = 1; row <= rows; ++row) {
        const RuleAttributes cells = RuleAttributes::of(table, kind, row);
        if (!isCompiled(cells))
            continue;
        const std::uint8_t function =
            deriveFunctionCode(write, cells[RuleAttributes::Type].value_or(""), 2);
        const std::optional<std::int32_t> points =
            parseInteger(trimView(cells[RuleAttributes::NPoint].value_or("")));
        const std::optional<std::int32_t> position =
            parseInteger(trimView(cells[RuleAttributes::Position].value_or("")));
        // A function of 0 means the type gave no function; the rule is then skipped, like one with
        // no points or an unreadable position.
        if (function == 0 || !points || *points < 1 || !position)
            continue;
        // Only these three functions count points as bits; every other function counts 16 bits a
        // point.
        const bool bits = function == modbus::kReadCoils ||
                          function == modbus::kReadDiscreteInputs ||
                          function == modbus::kWriteMultipleCoils;
        // A blank or unreadable Bit cell reads as 0, and a negative one is raised to 0.
        const int startBit =
            std::max(0, parseIntegerOr(trimView(cells[RuleAttributes::Bit].value_or("")), 0));
        if (const std::optional<RuleSpan> span =
                spanOf(row, bits, *position * 8LL + (bits ? startBit : 0), *points))
            spans.push_back(*span);
    }
    return spans;
}

std::string byteRangeText(const RuleSpan& span)
{
    if (span.firstByte() == span.lastByte())
        return std::to_string(span.firstByte());
    return std::to_string(span.firstByte()) + "\u2013" + std::to_string(span.lastByte());
}

std::vector<Problem> overlapProblems(const CellTable& table, AccessTableKind kind)
{
    const std::vector<RuleSpan> spans = ruleSpans(table, kind);
    const bool write = kind == AccessTableKind::Write;
    const char* section = write ? access::kWriteSection : access::kReadSection;
    // Pairs found by a sweep over the spans in the order they start, then listed by row.
    std::vector<std::size_t> byStart(spans.size());
    for (std::size_t index = 0; index < spans.size(); ++index)
        byStart[index] = index;
    // The stable sort keeps row order among spans that start on the same bit.
    std::stable_sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) {
        return spans[a].firstBit < spans[b].firstBit;
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs; // (lower row's span, the other)
    for (std::size_t i = 0; i < byStart.size(); ++i) {
        const RuleSpan& first = spans[byStart[i]];
        for (std::size_t j = i + 1; j < byStart.size(); ++j) {
            const RuleSpan& second = spans[byStart[j]];
            // Spans are sorted by start, so once one starts at or past the end of first, none
            // after it can overlap first. Only overlapping pairs are ever visited.
            if (second.firstBit >= first.firstBit + first.bitCount)
                break;
            // Spans are in row order, so the smaller index is the lower row.
            pairs.emplace_back(std::min(byStart[i], byStart[j]), std::max(byStart[i], byStart[j]));
        }
    }
    // Sorting the index pairs lists the problems by lower row, then by the other row.
    std::sort(pairs.begin(), pairs.end());
    // One problem an overlap, on the lower row, naming the bytes both fill.
    std::vector<Problem> problems;
    problems.reserve(pairs.size());
    for (const auto& [mine, other] : pairs) {
        // The shared bits are the intersection of the two spans. Bits 320–351 and 336–367 share
        // 336–351, shown as bytes "42–43".
        const int firstBit = std::max(spans[mine].firstBit, spans[other].firstBit);
        const int endBit = std::min(spans[mine].firstBit + spans[mine].bitCount,
                                    spans[other].firstBit + spans[other].bitCount);
        // Read overlaps are warnings and write overlaps information, and otherRow names the second
        // rule.
        problems.push_back(
            {.message = write ? Msg::OverlapTakes : Msg::OverlapFills,
             .severity = write ? Severity::Information : Severity::Warning,
             .section = section,
             .row = spans[mine].row,
             .attribute = access::kPosition,
             .value = byteRangeText({.firstBit = firstBit, .bitCount = endBit - firstBit}),
             .otherRow = spans[other].row});
    }
    return problems;
}

} // namespace telvan

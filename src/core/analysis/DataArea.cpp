#include "analysis/DataArea.h"

#include "base/Text.h"
#include "editors/ModbusAccessNames.h"

#include <algorithm>

namespace telvan {

std::vector<RuleSpan> ruleSpans(const std::vector<SentRule>& rules)
{
    constexpr long long kAreaBits = kDataAreaBytes * 8;
    std::vector<RuleSpan> spans;
    for (const SentRule& rule : rules) {
        const RuleRecord& record = rule.record;
        if (rule.type() == RuleType::Unknown || record.NPoint < 1 ||
            record.Position >= kDataAreaBytes)
            continue;
        const bool bits = rule.bits();
        const long long first = record.Position * 8LL + (bits ? record.StartBit : 0);
        const long long count = bits ? record.NPoint : 16LL * record.NPoint;
        const long long end = std::min(first + count, kAreaBits);
        if (first >= kAreaBits)
            continue;
        spans.push_back({rule.row, bits, static_cast<int>(first), static_cast<int>(end - first),
                         static_cast<int>(first + count - end)});
    }
    return spans;
}

std::vector<RuleSpan> ruleSpans(const CellTable& table, AccessTableKind kind)
{
    return ruleSpans(rulesOf(table, kind));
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
    std::stable_sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) {
        return spans[a].firstBit < spans[b].firstBit;
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs; // (span, other span)
    for (std::size_t i = 0; i < byStart.size(); ++i) {
        const RuleSpan& first = spans[byStart[i]];
        for (std::size_t j = i + 1; j < byStart.size(); ++j) {
            const RuleSpan& second = spans[byStart[j]];
            if (second.firstBit >= first.firstBit + first.bitCount)
                break;
            pairs.emplace_back(byStart[i], byStart[j]);
            pairs.emplace_back(byStart[j], byStart[i]);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<Problem> problems;
    problems.reserve(pairs.size());
    for (const auto& [mine, other] : pairs)
        problems.push_back({.message = write ? Msg::OverlapTakes : Msg::OverlapFills,
                            .severity = write ? Severity::Information : Severity::Warning,
                            .section = section,
                            .row = spans[mine].row,
                            .attribute = access::kPosition,
                            .value = byteRangeText(spans[mine]),
                            .otherRow = spans[other].row});
    return problems;
}

} // namespace telvan

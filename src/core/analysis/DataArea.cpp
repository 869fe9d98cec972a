#include "analysis/DataArea.h"

#include "base/Text.h"
#include "editors/ModbusAccessNames.h"

#include <algorithm>

namespace telvan {

namespace {

bool isRegisterType(AccessTableKind kind, std::string_view type)
{
    const std::string upper = toUpperAscii(trimView(type));
    return upper == access::kHoldingRegister ||
           (kind == AccessTableKind::Read && upper == access::kInputRegister);
}

} // namespace

std::vector<RuleSpan> ruleSpans(const CellTable& table, AccessTableKind kind)
{
    const int enable = accessColumnOf(kind, access::kEnable);
    const int type = accessColumnOf(kind, access::kType);
    const int nPoint = accessColumnOf(kind, access::kNPoint);
    const int position = accessColumnOf(kind, access::kPosition);
    const int startBit = accessColumnOf(kind, access::kBit);
    constexpr int kAreaBits = kDataAreaBytes * 8;
    std::vector<RuleSpan> spans;
    const int rules = accessRuleCount(table, kind);
    for (int row = 1; row <= rules; ++row) {
        if (trimView(table.at(enable, row)) != "Y")
            continue;
        const std::optional<std::int32_t> points = parseInteger(trimView(table.at(nPoint, row)));
        const std::optional<std::int32_t> byte = parseInteger(trimView(table.at(position, row)));
        const bool bits = isBitRuleType(kind, table.at(type, row));
        if (!points || *points < 1 || !byte || *byte < 0 || *byte >= kDataAreaBytes ||
            (!bits && !isRegisterType(kind, table.at(type, row))))
            continue;
        const int bit =
            bits ? std::clamp(parseIntegerOr(trimView(table.at(startBit, row)), 0), 0, 7) : 0;
        const long long first = static_cast<long long>(*byte) * 8 + bit;
        const long long count = bits ? *points : 16LL * *points;
        const long long end = std::min<long long>(first + count, kAreaBits);
        spans.push_back({row, bits, static_cast<int>(first), static_cast<int>(end - first),
                         static_cast<int>(first + count - end)});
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

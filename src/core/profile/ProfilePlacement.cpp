/*
 * Packs a profile's rows into bit positions of the data area and writes them after an access
 * table's existing rules. It then gathers the check and overlap problems that touch the placed
 * rows. It also proposes a free byte run and an unused slave ID. packRows is the single rule for
 * positions: it serves both the sizes (packedBits, packedLastByte, firstFreeByte) and the Position
 * and Bit cells that placeProfile writes.
 */
#include "profile/ProfilePlacement.h"

#include "analysis/DataArea.h"
#include "base/Text.h"
#include "files/DeviceLimits.h"
#include "files/ModbusAccessNames.h"

#include <algorithm>

namespace telvan {

namespace {

// Where each row goes, counted in bits from the first byte's bit 0.
struct PackedRow
{
    // Counted from bit 0 of the byte the profile starts at, not from the start of the data area.
    long long firstBit = 0;
    // True for a bit rule, which takes one bit a point; false for a register rule, which takes 16
    // bits a point.
    bool bits = false;
};

struct Packing
{
    std::vector<PackedRow> rows;
    long long endBit = 0; // the first bit after the last row
};

Packing packRows(const SlaveProfile& profile, AccessTableKind kind)
{
    // Both tables' CSV have these columns.
    const std::size_t type = *csvColumnIndex(csvTableKind(kind), access::kType);
    // Both lookups are dereferenced without a check.
    const std::size_t nPoint = *csvColumnIndex(csvTableKind(kind), access::kNPoint);
    Packing packing;
    long long& cursor = packing.endBit;
    for (const std::vector<std::string>& row : profile.rows.rows) {
        const bool bits = isBitRuleType(kind, row[type]);
        // A count the checks refuse still takes a place, so that the rows after it stay apart.
        const long long points = std::max(1, parseIntegerOr(trimView(row[nPoint]), 1));
        if (!bits)
            cursor = (cursor + 7) / 8 * 8;
        packing.rows.push_back({cursor, bits});
        // A 3-point bit rule at 0 takes bits 0–2. A 2-point register rule after it starts at 8 and
        // takes 32 bits, so endBit is 40.
        cursor += bits ? points : 16 * points;
    }
    return packing;
}

} // namespace

std::optional<Problem> roomProblem(const CellTable& table, AccessTableKind kind,
                                   const SlaveProfile& profile)
{
    const int rows = static_cast<int>(profile.rows.rows.size());
    // The rows still free for rules in the table.
    const int free = kAccessRuleRows - accessRuleCount(table, kind);
    // Checked before room, so an empty profile reports ProfileNoRows even when the table is full.
    if (rows == 0)
        return Problem{.message = Msg::ProfileNoRows};
    if (rows > free)
        return Problem{.message = Msg::ProfileNoRoom,
                       .value = std::to_string(free) + " / " + std::to_string(rows)};
    return std::nullopt;
}

long long packedBits(const SlaveProfile& profile, AccessTableKind kind)
{
    return packRows(profile, kind).endBit;
}

long long packedLastByte(const SlaveProfile& profile, AccessTableKind kind, int firstByte)
{
    // 40 bits from byte 10 end at 10 + 39/8 = 14. Zero bits count as one, so the last byte is the
    // first.
    return firstByte + (std::max(packedBits(profile, kind), 1LL) - 1) / 8;
}

ProfilePlacement placeProfile(const AccessTables& tables, AccessTableKind kind,
                              const SlaveProfile& profile, const std::string& slaveId,
                              int firstByte)
{
    // Works on a copy, so the caller's tables stay unchanged whatever the outcome.
    ProfilePlacement placement{.tables = tables};
    CellTable& table = placement.tables.table(kind);
    const int rulesNow = accessRuleCount(table, kind);
    const int rows = static_cast<int>(profile.rows.rows.size());
    const char* section =
        kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
    // The row and byte range is filled in before the room check, so a refusal can still show where
    // the rows would have gone.
    placement.firstRow = rulesNow + 1;
    placement.lastRow = rulesNow + rows;
    placement.firstByte = firstByte;
    placement.lastByte = packedLastByte(profile, kind, firstByte);
    if (std::optional<Problem> problem = roomProblem(table, kind, profile)) {
        placement.refusals.push_back(std::move(*problem));
        return placement;
    }
    const std::vector<std::string> columns = csvColumns(csvTableKind(kind));
    const std::vector<PackedRow> packed = packRows(profile, kind).rows;
    for (int index = 0; index < rows; ++index) {
        const int row = placement.firstRow + index;
        const std::vector<std::string>& cells = profile.rows.rows[static_cast<std::size_t>(index)];
        // Copies cells in the order of csvColumns, then overwrites Slave_ID, Position and Bit with
        // the placing's values.
        for (std::size_t column = 0; column < columns.size(); ++column)
            table.set(accessColumnOf(kind, columns[column].c_str()), row, cells[column]);
        const PackedRow& place = packed[static_cast<std::size_t>(index)];
        table.set(accessColumnOf(kind, access::kSlaveId), row, slaveId);
        table.set(accessColumnOf(kind, access::kPosition), row,
                  std::to_string(firstByte + place.firstBit / 8));
        table.set(accessColumnOf(kind, access::kBit), row,
                  place.bits ? std::to_string(place.firstBit % 8) : std::string());
    }
    const auto placedRow = [&](int row) {
        return row >= placement.firstRow && row <= placement.lastRow;
    };
    // Every check is run on the whole tables. Only problems of this table's section on a placed
    // row are kept, so faults in earlier rules do not refuse the placing.
    for (Problem& problem : accessTableProblems(placement.tables, false))
        if (problem.section == section && placedRow(problem.row))
            placement.refusals.push_back(std::move(problem));
    for (Problem& problem : overlapProblems(table, kind))
        if (placedRow(problem.row) || placedRow(problem.otherRow)) {
            // An overlap that involves a placed row, on either side, is raised to an error, so it
            // always refuses the placing.
            problem.severity = Severity::Error;
            placement.refusals.push_back(std::move(problem));
        }
    return placement;
}

std::optional<int> firstFreeByte(const CellTable& table, AccessTableKind kind,
                                 const SlaveProfile& profile)
{
    const long long needed = std::max(packedBits(profile, kind), 1LL);
    // One flag for each bit of the data area; every byte that existing rules cover is marked.
    std::vector<bool> taken(kDataAreaBytes * 8, false);
    for (const RuleSpan& span : ruleSpans(table, kind))
        std::fill_n(taken.begin() + span.firstByte() * 8,
                    (span.lastByte() - span.firstByte() + 1) * 8, true);
    // Only byte starts are tried, because packing starts the profile on a whole byte.
    for (long long first = 0; first + needed <= kDataAreaBytes * 8LL; first += 8) {
        const auto begin = taken.begin() + first;
        const auto clash = std::find(begin, begin + needed, true);
        if (clash == begin + needed)
            return static_cast<int>(first / 8);
        // A clash at bit 37 sets first to 32, and the loop's += 8 then tries 40, the byte after
        // the one taken.
        first = (clash - taken.begin()) / 8 * 8; // the next try starts after the byte taken
    }
    return std::nullopt;
}

std::optional<int> firstUnusedSlaveId(const CellTable& table, AccessTableKind kind)
{
    // Index 0 is never used; IDs run from 1 to kMaxSlaveId.
    std::vector<bool> named(kMaxSlaveId + 1, false);
    const int column = accessColumnOf(kind, access::kSlaveId);
    const int rules = accessRuleCount(table, kind);
    // Unreadable IDs and IDs out of range mark nothing.
    for (int row = 1; row <= rules; ++row)
        if (const std::optional<std::int32_t> slave = parseInteger(trimView(table.at(column, row)));
            slave && *slave >= 1 && *slave <= kMaxSlaveId)
            named[static_cast<std::size_t>(*slave)] = true;
    const auto free = std::find(named.begin() + 1, named.end(), false);
    if (free == named.end())
        return std::nullopt;
    return static_cast<int>(free - named.begin());
}

} // namespace telvan

#pragma once
// A profile's rows dropped into an access table: after the table's rules, for one slave, at
// consecutive places of the data area from a first byte.
#include "files/ModbusAccessFile.h"
#include "lang/Problem.h"
#include "profile/SlaveProfile.h"

#include <optional>
#include <string>
#include <vector>

namespace telvan {

struct ProfilePlacement
{
    // The tables with the profile's rows after the rules of the table placed into.
    AccessTables tables;
    // The rows of that table the profile took (from 1) and the bytes of the data area they cover.
    int firstRow = 0;
    int lastRow = 0;
    int firstByte = 0;
    long long lastByte = 0;
    // Why the rows cannot stand there: no room in the table, each failing check of a placed
    // row, each overlap of a placed row with another rule. Empty when they can.
    std::vector<Problem> refusals = {};

    bool placed() const { return refusals.empty(); }
};

// Places `profile`'s rows into the table of `kind`: Slave ID `slaveId` on every row, positions
// packed from `firstByte` as the size check counts them (a register rule from the next whole
// byte, two bytes a register; a bit rule from the next free bit, one bit a point, its start bit
// in Bit).
ProfilePlacement placeProfile(const AccessTables& tables, AccessTableKind kind,
                              const SlaveProfile& profile, const std::string& slaveId,
                              int firstByte);

// Why the profile's rows cannot go into the table whatever their place: it has none, or the table
// has too few free rows.
std::optional<Problem> roomProblem(const CellTable& table, AccessTableKind kind,
                                   const SlaveProfile& profile);

// The bits the rows take when packed from a whole byte, and the last byte they cover from
// `firstByte`.
long long packedBits(const SlaveProfile& profile, AccessTableKind kind);
long long packedLastByte(const SlaveProfile& profile, AccessTableKind kind, int firstByte);

// The first byte from which the profile's rows fit in the data area without touching a byte of
// the table's rules; nothing when no free run is long enough.
std::optional<int> firstFreeByte(const CellTable& table, AccessTableKind kind,
                                 const SlaveProfile& profile);

// The lowest slave ID no rule of the table names: what a new slave is proposed; nothing when every
// ID is taken.
std::optional<int> firstUnusedSlaveId(const CellTable& table, AccessTableKind kind);

} // namespace telvan

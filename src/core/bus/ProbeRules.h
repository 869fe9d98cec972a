#pragma once
// The rules of one access table as a probe sends them, and how their data meet the converter's
// data area: where a read rule puts what it read, and what a write rule takes to send.
#include "files/DeviceLimits.h"
#include "files/ModbusAccessFile.h"
#include "model/Configuration.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace telvan {

using DataBytes = std::array<std::uint8_t, kDataAreaBytes>;

// What a pass read into the data area: each byte's value, and which bytes answered rules filled.
struct ProbedBytes
{
    DataBytes values{};
    std::bitset<kDataAreaBytes> filled;
};

struct ProbeRule
{
    AccessTableKind table = AccessTableKind::Read;
    int row = 0; // 1-based row of its table
    int slave = 0;
    // As the device derives it from the type and NPoint; 0 for a type it does not know.
    std::uint8_t function = 0;
    int address = 0;
    int count = 0;
    int position = 0;
    int startBit = 0;
    bool swap = false;
    bool swapWord = false;
    std::string mnemonic;
    // False when a field the request needs cannot be read or lies outside its range: such a
    // rule is not sent (the editor's checks say why).
    bool valid = false;

    bool write() const { return table == AccessTableKind::Write; }
    bool bits() const;
};

// The rules the device runs, in its table's order, with the values it sends. A rule whose function
// is unknown, or whose slave, count, position or start bit no request can carry, is not valid
// (the checks say why).
std::vector<ProbeRule> probeRules(const Configuration& configuration);
std::vector<ProbeRule> probeRules(const std::vector<SentRule>& rules);
// The same for one table as an editor holds it, read as the device would run it.
std::vector<ProbeRule> probeRules(const CellTable& table, AccessTableKind kind);

// A register rule's registers as the converter stores them: two bytes each from byte Position,
// high byte first; Swap exchanges the two bytes of each register, SwapWord each pair of
// registers. Bytes past the end of the area are dropped.
void placeRegisters(const ProbeRule& rule, std::span<const std::uint16_t> registers,
                    DataBytes& area);
// A bit rule's k-th bit (0 or 1) goes to bit Start Bit + k counted from the least significant
// bit of byte Position.
void placeBits(const ProbeRule& rule, std::span<const std::uint8_t> bits, DataBytes& area);

// The bytes a rule's data occupy: first and last, cut at the end of the area.
std::pair<int, int> ruleBytes(const ProbeRule& rule);

// What a rule sends: the inverse of the placing above, over its count.
std::vector<std::uint16_t> registersAt(const ProbeRule& rule, const DataBytes& area);
std::vector<std::uint8_t> bitsAt(const ProbeRule& rule, const DataBytes& area);
// Either of the two as a rule shows its values: registers, or bits as 0 and 1.
std::vector<std::uint16_t> valuesAt(const ProbeRule& rule, const DataBytes& area);

// The distinct slaves the valid write rules of `rules` address, in ascending order, and how many
// write requests they make.
struct WritePlan
{
    int requests = 0;
    std::vector<int> slaves;
};
WritePlan writePlan(const std::vector<ProbeRule>& rules);

} // namespace telvan

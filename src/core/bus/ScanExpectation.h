#pragma once
// A scan read against the configuration: which slaves its rules name answered, which did not,
// which answered unnamed, and which answered at another line setting than the configuration's.
#include "bus/BusScan.h"
#include "lang/TextTable.h"
#include "model/Configuration.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

// The rules of one slave: each rule's table and 1-based row, in table order.
struct RuleRef
{
    AccessTableKind table = AccessTableKind::Read;
    int row = 0;
    bool operator==(const RuleRef&) const = default;
};

struct ExpectedSlave
{
    int slave = 0;
    std::vector<RuleRef> rules;
    bool operator==(const ExpectedSlave&) const = default;
};

struct OtherLine
{
    int slave = 0;
    SerialLine found;
};

struct ScanExpectation
{
    std::vector<ExpectedSlave> answered;
    // Named by the rules, among the IDs scanned, and silent.
    std::vector<ExpectedSlave> silent;
    // Named by the rules but outside the IDs scanned.
    std::vector<ExpectedSlave> notAsked;
    std::vector<int> unexpected;
    // Named, answered, but never at the configuration's line setting (serial lines only).
    std::vector<OtherLine> otherLine;
};

// The slave IDs the rules the device runs name, each with its rules.
std::map<int, std::vector<RuleRef>> slavesNamed(const Configuration& configuration);

// `run`'s finds for `ids` against the configuration, whose line setting is `configured`.
ScanExpectation expectScan(const Configuration& configuration, const std::vector<int>& ids,
                           const std::vector<ScanFind>& found);

// "Read rows 4-5, 9; Write row 2", as the rules are numbered in their tables.
std::string rulesText(const std::vector<RuleRef>& rules, const LangStrings& strings);

// "19200 8N1": baud rate, data bits, parity, stop bits.
std::string shortLineText(const SerialLine& line);

// The lines that close a scan against the configuration: the answered, the silent (with their
// rules), the unnamed, those not asked and those at another line setting; a list without slaves
// is left out, except the first three, which say "none".
std::vector<std::string> expectationLines(const ScanExpectation& expectation,
                                          const SerialLine& configured, const LangStrings& strings);

} // namespace telvan

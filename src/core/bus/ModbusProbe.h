#pragma once
// Runs the rules of one access table once each against the real slaves, as the converter's
// Modbus master would, over a serial line (RTU) or Modbus TCP.
#include "bus/ModbusLink.h"

#include <bitset>
#include <functional>
#include <stop_token>
#include <vector>

namespace telvan {

struct ProbeOptions
{
    bool sendWrites = false;
    // What write rules send, taken at their Position.
    DataBytes writeArea{};
};

struct ProbePass
{
    // One outcome per rule, in the order of the rules.
    std::vector<RuleOutcome> outcomes;
    // The read area as the read rules filled it; bytes no rule read are zero.
    DataBytes readArea{};
    // The bytes of the read area that answered rules filled.
    std::bitset<kDataAreaBytes> readFilled;
    std::int64_t passUs = 0;
    // Not sent counts write rules held back and, after a stop, every rule not reached.
    int answered = 0, timedOut = 0, failed = 0, notSent = 0;
    bool stopped = false;
    // The index in the rules of the last rule that went on the line; -1 for none.
    int lastSent = -1;
};

// Called after each rule with its index in `rules` and its outcome.
using ProbeProgress = std::function<void(std::size_t index, const RuleOutcome& outcome)>;

// Every rule once, in order; a failing rule does not end the pass. A stop request ends it
// before the next rule: the rules not reached are NotRun.
ProbePass runProbe(ModbusLink& link, const std::vector<ProbeRule>& rules,
                   const ProbeOptions& options, std::stop_token stop,
                   const ProbeProgress& progress = {});

} // namespace telvan

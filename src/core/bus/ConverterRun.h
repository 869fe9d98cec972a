#pragma once
// The configuration at work, as the converter runs it, with this computer as the converter:
// the rules the device runs (the configuration's typed rules, those its images carry), one request
// at a time on the line, each rule polled at its poll time, the data area filling, and the DMX
// channels that come out of it (DMX output) or go into it (DMX input).
//
// - A rule is due when its poll time has passed since its last request began; due rules go in
//   table order; after each request, answered or not, the master waits the cyclic delay.
// - Read rules place their answers in the 1,500-byte area as the probe does. A Write rule with
//   poll time 0 is sent only on change (On Change: a byte of its span changed since it was last
//   sent, and once at the start) or on command (On CMD). A write that is not answered is sent
//   again at its poll time (every kWriteRetry for one sent only on change or command) until it
//   is answered; each failure counts towards Max Error.
// - Max Error: after that many failed requests in a row a rule is blocked and not polled again
//   in this run; 0 never blocks.
// - DMX output: channel c carries byte c - 1 of the area; until a rule has filled that byte, the
//   channel's default. DMX input: byte c - 1 of the area holds channel c as received; with no
//   DMX received, every channel holds its default.
#include "base/Clock.h"
#include "bus/ModbusProbe.h"
#include "update/Evidence.h"

#include <array>
#include <bitset>
#include <chrono>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

namespace telvan {

// A rule's counts (noConnection: requests that found no line, the connection refused, reset or
// closed, the port gone) and its state.
struct RunRuleStats : RunCounts
{
    int failedInARow = 0;
    bool blocked = false;
    std::int64_t lastUs = 0;
    std::int64_t totalUs = 0;
    std::int64_t maxUs = 0;

    double meanUs() const { return answers == 0 ? 0.0 : static_cast<double>(totalUs) / answers; }
};

// Every rule's counts added up, and how many rules are blocked: the figures under a run.
struct RunTotals
{
    RunCounts counts;
    int blocked = 0;
};
RunTotals runTotals(std::span<const RunRuleStats> stats);

using DmxChannels = std::array<std::uint8_t, kDmxChannelSlots>;

// How soon a failed write with poll time 0 goes again.
inline constexpr std::chrono::milliseconds kWriteRetry{1000};

class ConverterRun
{
public:
    // Write rules go out only when `sendWrites`; otherwise they are shown and never sent. Every
    // time the run keeps or waits for is read from `clock`.
    ConverterRun(const Configuration& configuration, bool sendWrites, Clock& clock);

    // Runs until the stop, calling `everySecond` about once a second between requests, and
    // `everyStep` between requests and at least every 20 ms while no rule is due (where the DMX
    // of the network is taken in and put out).
    void run(RuleLine& line, std::stop_token stop, const std::function<void()>& everySecond,
             const std::function<void()>& everyStep = {});

    // The DMX input: channels as received (the first ones, as many as given). Called before
    // `run` or from within `everySecond`, on the thread that runs.
    void receiveDmx(std::span<const std::uint8_t> channels);
    // No DMX received for too long: every channel holds its default again.
    void loseDmx();
    // Every On CMD rule is due once; as `receiveDmx`, on the thread that runs.
    void command();
    // A blocked rule is polled again, its failures in a row forgotten; as `receiveDmx`.
    void unblock(std::size_t index);

    const std::vector<ProbeRule>& rules() const { return rules_; }
    const std::vector<RunRuleStats>& stats() const { return stats_; }
    // The channels the converter puts out (DMX output) or holds (DMX input).
    DmxChannels dmx() const;
    const DataBytes& area() const { return area_; }
    // The bytes of the area that answered read rules have filled.
    const std::bitset<kDataAreaBytes>& filled() const { return filled_; }
    bool dmxOutput() const { return dmxOutput_; }
    // Whether a write request of this run has failed.
    bool writesFailed() const;
    // Since when every request has found no line (the wall clock's time of the first), until
    // one is answered again; nothing while the line works.
    std::optional<std::chrono::system_clock::time_point> lineLostSince() const
    {
        return lineLostSince_;
    }
    // The time the first pass took: from the start until every rule that runs had its first
    // request, beside the timing model's one pass; 0 until then.
    std::int64_t passUs() const { return passUs_; }
    // The share of the time since the start that requests took, from 0 to 1.
    double busLoad() const;
    // Whether rule `index` carries a conversion the device makes (a data format or an operation):
    // its bytes are placed as read.
    bool converted(std::size_t index) const { return state_[index].converted; }

private:
    // What the run keeps of one rule beside its request and its figures.
    struct RuleState
    {
        std::chrono::milliseconds poll{0};
        std::uint32_t maxError = 0;
        bool onChange = false;
        bool onCommand = false;
        bool converted = false;
        std::optional<Clock::TimePoint> lastStart;
        // A write's values the slave last took.
        std::vector<std::uint16_t> lastSent;
        bool commandDue = false;
        // When a write that failed goes again.
        std::optional<Clock::TimePoint> retryAt;
        bool inFirstPass = false;
    };

    // The index of the first due rule in table order, or the time the next one falls due.
    std::optional<std::size_t> dueRule(Clock::TimePoint now, Clock::TimePoint& next) const;
    void send(RuleLine& line, std::size_t index, std::stop_token stop);
    void noteFirstPass(std::size_t index);
    bool runs(std::size_t index) const;

    Clock& clock_;
    std::vector<ProbeRule> rules_;
    std::vector<RunRuleStats> stats_;
    std::vector<RuleState> state_;
    bool sendWrites_;
    bool dmxOutput_;
    std::uint16_t channels_;
    std::chrono::milliseconds cyclicDelay_;
    DmxChannels defaults_{};
    DataBytes area_{};
    std::bitset<kDataAreaBytes> filled_;
    Clock::TimePoint started_;
    std::int64_t passUs_ = 0;
    std::int64_t busyUs_ = 0;
    std::optional<std::chrono::system_clock::time_point> lineLostSince_;
};

} // namespace telvan

/*
 * Drives a converter's polling loop over a RuleLine. Each rule gets a RuleState for when it is due
 * and a RunRuleStats for what it got, both taken by the rule's index. run picks a due rule with
 * dueRule, sends it with send, and sleeps when nothing is due. Between requests it calls
 * everySecond and everyStep. send both reads into and writes from the shared area_. With DMX
 * input, receiveDmx fills area_. With DMX output, dmx shows only bytes some answered read has
 * filled, and defaults elsewhere.
 */
#include "bus/ConverterRun.h"

#include "model/RuleRecord.h"

#include <algorithm>

namespace telvan {

namespace {
std::int64_t microsecondsBetween(Clock::TimePoint from, Clock::TimePoint to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}
} // namespace

ConverterRun::ConverterRun(const Configuration& configuration, bool sendWrites, Clock& clock)
    : clock_(clock), rules_(probeRules(configuration.sent)), sendWrites_(sendWrites),
      dmxOutput_(configuration.settings.dmxOutput), channels_(configuration.settings.dmxChannels()),
      cyclicDelay_(configuration.settings.cyclicDelayMs), defaults_(configuration.dmxDefaults)
{
    for (const SentRule& sent : configuration.sent) {
        const RuleRecord& record = sent.record;
        // The rule record is turned into flags and durations once here, so the loop never reads
        // the record again.
        state_.push_back({.poll = std::chrono::milliseconds(record.PollTime),
                          .maxError = record.MaxError,
                          .onChange = (record.Options & options::kOnChange) != 0,
                          .onCommand = (record.Options & options::kOnCommand) != 0,
                          .converted = record.DataFormat != 0 || record.OperationCode != 0,
                          .lastStart = {},
                          .lastSent = {},
                          .commandDue = false,
                          .retryAt = {},
                          .inFirstPass = false});
    }
    // state_ gets one entry per sent rule and stats_ is sized to rules_; every method indexes them
    // alike.
    stats_.resize(rules_.size());
    // DMX input with nothing received yet: every channel holds its default.
    if (!dmxOutput_)
        std::copy(defaults_.begin(), defaults_.end(), area_.begin());
}

void ConverterRun::receiveDmx(std::span<const std::uint8_t> channels)
{
    // Channels past the defaults' count are ignored, and a shorter frame leaves the channels
    // beyond it as they were.
    const std::size_t count = std::min(channels.size(), defaults_.size());
    std::copy_n(channels.begin(), count, area_.begin());
}

void ConverterRun::loseDmx()
{
    // With DMX output, area_ holds values read from slaves, so a lost DMX signal leaves it alone.
    if (!dmxOutput_)
        std::copy(defaults_.begin(), defaults_.end(), area_.begin());
}

bool ConverterRun::writesFailed() const
{
    // A write counts as failed while any of its requests went unanswered; an exception or a
    // timeout both count.
    for (std::size_t index = 0; index < rules_.size(); ++index)
        if (rules_[index].write() && stats_[index].answers < stats_[index].requests)
            return true;
    return false;
}

void ConverterRun::unblock(std::size_t index)
{
    if (index >= stats_.size())
        return;
    stats_[index].blocked = false;
    stats_[index].failedInARow = 0;
}

void ConverterRun::command()
{
    // dueRule then picks each such write regardless of its poll time, and send clears the flag
    // once the slave answers.
    for (std::size_t index = 0; index < rules_.size(); ++index)
        state_[index].commandDue = rules_[index].write() && state_[index].onCommand;
}

DmxChannels ConverterRun::dmx() const
{
    DmxChannels out{};
    for (std::size_t channel = 0; channel < channels_ && channel < out.size(); ++channel)
        out[channel] = !dmxOutput_ || filled_.test(channel) ? area_[channel] : defaults_[channel];
    return out;
}

double ConverterRun::busLoad() const
{
    const std::int64_t elapsed = microsecondsBetween(started_, clock_.now());
    // The fraction of time spent in round trips: 250000 µs busy over 1000000 µs elapsed gives
    // 0.25.
    return elapsed <= 0 ? 0.0 : static_cast<double>(busyUs_) / static_cast<double>(elapsed);
}

std::optional<std::size_t> ConverterRun::dueRule(Clock::TimePoint now, Clock::TimePoint& next) const
{
    // Starts 100 ms ahead; each skipped rule's due or retry time can only bring `next` closer.
    next = now + std::chrono::milliseconds(100);
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        const RuleState& state = state_[index];
        if (!rule.valid || stats_[index].blocked || (rule.write() && !sendWrites_))
            continue;
        if (rule.write()) {
            // A write that failed goes again at its retry time, whatever made it due.
            if (state.retryAt) {
                if (*state.retryAt <= now)
                    return index;
                next = std::min(next, *state.retryAt);
                continue;
            }
            // OnChange compares what the rule would send now with the values the slave last
            // answered.
            if (state.commandDue || (state.onChange && state.lastSent != valuesAt(rule, area_)))
                return index;
            // A write with poll 0 goes only on change or command, never on a timer.
            if (state.poll.count() == 0)
                continue;
        }
        // A rule never sent is due at once, so the first pass takes every running rule in index
        // order.
        if (!state.lastStart)
            return index;
        const Clock::TimePoint due = *state.lastStart + state.poll;
        if (due <= now)
            return index;
        next = std::min(next, due);
    }
    return std::nullopt;
}

void ConverterRun::send(RuleLine& line, std::size_t index, std::stop_token stop)
{
    const ProbeRule& rule = rules_[index];
    RuleState& state = state_[index];
    RunRuleStats& stats = stats_[index];
    const Clock::TimePoint start = clock_.now();
    state.lastStart = start;
    // What a write sends; taken as sent only once the slave has answered it.
    const std::vector<std::uint16_t> values =
        rule.write() ? valuesAt(rule, area_) : std::vector<std::uint16_t>();
    const RuleOutcome outcome = line.run(rule, area_, area_, stop);
    // A request the stop prevented leaves every statistic untouched, though lastStart has already
    // moved.
    if (outcome.status == ProbeStatus::NotRun)
        return;
    if (rule.write()) {
        if (outcome.status == ProbeStatus::Answered) {
            state.lastSent = values;
            state.commandDue = false;
            state.retryAt.reset();
        } else {
            // A failed write retries one poll period after it started, or after kWriteRetry when
            // its poll is 0.
            state.retryAt = start + (state.poll.count() > 0 ? state.poll : kWriteRetry);
        }
    }
    ++stats.requests;
    // Failed requests add their round trip too, so busLoad counts all time spent on the line.
    busyUs_ += outcome.roundTripUs;
    switch (outcome.status) {
    case ProbeStatus::Answered:
        ++stats.answers;
        stats.failedInARow = 0;
        stats.lastUs = outcome.roundTripUs;
        stats.totalUs += outcome.roundTripUs;
        stats.maxUs = std::max(stats.maxUs, outcome.roundTripUs);
        if (!rule.write()) {
            // The byte range is inclusive: a read covering bytes 4 to 7 marks four channels as
            // filled for dmx().
            const auto [first, last] = ruleBytes(rule);
            for (int byte = first; byte <= last; ++byte)
                filled_.set(static_cast<std::size_t>(byte));
        }
        break;
    case ProbeStatus::TimedOut:
        ++stats.timeouts;
        break;
    case ProbeStatus::Exception:
        ++stats.exceptions;
        break;
    case ProbeStatus::PortError:
        ++stats.noConnection;
        // The first wall time of a loss is kept until an answer or an exception clears it.
        if (!lineLostSince_)
            lineLostSince_ = clock_.wallNow();
        break;
    default:
        ++stats.badReplies;
        break;
    }
    // A slave that answered, even with an exception, is on a working line.
    if (outcome.status == ProbeStatus::Answered || outcome.status == ProbeStatus::Exception)
        lineLostSince_.reset();
    if (outcome.status != ProbeStatus::Answered) {
        ++stats.failedInARow;
        // With MaxError 3, the third failure in a row blocks the rule until unblock; MaxError 0
        // never blocks.
        if (state.maxError > 0 && stats.failedInARow >= static_cast<int>(state.maxError))
            stats.blocked = true;
    }
}

bool ConverterRun::runs(std::size_t index) const
{
    const ProbeRule& rule = rules_[index];
    // Writes that are sent only on change or command do not hold up the end of the first pass.
    return rule.valid && !stats_[index].blocked &&
           (!rule.write() || (sendWrites_ && state_[index].poll.count() > 0));
}

// The first pass ends when every rule that runs has had its first request.
void ConverterRun::noteFirstPass(std::size_t index)
{
    state_[index].inFirstPass = true;
    // passUs_ is measured once; std::max makes it at least 1, so even a pass timed at 0 is marked
    // done.
    if (passUs_ != 0)
        return;
    for (std::size_t each = 0; each < rules_.size(); ++each)
        if (runs(each) && !state_[each].inFirstPass)
            return;
    passUs_ = std::max<std::int64_t>(1, microsecondsBetween(started_, clock_.now()));
}

void ConverterRun::run(RuleLine& line, std::stop_token stop,
                       const std::function<void()>& everySecond,
                       const std::function<void()>& everyStep)
{
    started_ = clock_.now();
    Clock::TimePoint nextSecond = started_ + std::chrono::seconds(1);
    while (!stop.stop_requested()) {
        const Clock::TimePoint now = clock_.now();
        // nextSecond advances by one second per tick, so after a long request the ticks catch up
        // one per loop instead of being skipped.
        if (now >= nextSecond) {
            nextSecond += std::chrono::seconds(1);
            if (everySecond)
                everySecond();
        }
        if (everyStep)
            everyStep();
        Clock::TimePoint next;
        const std::optional<std::size_t> due = dueRule(now, next);
        if (!due) {
            const Clock::TimePoint wake = std::min(next, nextSecond);
            // With everyStep given, the loop wakes at least every 20 ms so DMX is exchanged
            // between polls.
            clock_.sleepUntil(
                everyStep ? std::min(wake, now + std::chrono::milliseconds(20)) : wake, stop);
            continue;
        }
        send(line, *due, stop);
        noteFirstPass(*due);
        // The cyclic delay follows every request and is cut short by the stop.
        if (cyclicDelay_.count() > 0)
            clock_.sleepUntil(clock_.now() + cyclicDelay_, stop);
    }
}

RunTotals runTotals(std::span<const RunRuleStats> stats)
{
    RunTotals totals;
    for (const RunRuleStats& rule : stats) {
        // The counts of every rule are summed, and each blocked rule adds one to `blocked`.
        totals.counts += rule;
        totals.blocked += rule.blocked ? 1 : 0;
    }
    return totals;
}

} // namespace telvan

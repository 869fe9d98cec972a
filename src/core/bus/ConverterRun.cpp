#include "bus/ConverterRun.h"

#include "image/RuleRecord.h"

#include <algorithm>
#include <thread>

namespace telvan {

ConverterRun::ConverterRun(const Configuration& configuration, bool sendWrites)
    : rules_(probeRules(configuration.sent)), sendWrites_(sendWrites),
      dmxOutput_(configuration.dmxOutput), channels_(configuration.dmxChannels),
      cyclicDelay_(configuration.line.cyclicDelayMs), defaults_(configuration.dmxDefaults)
{
    for (const SentRule& sent : configuration.sent) {
        const RuleRecord& record = sent.record;
        pollMs_.push_back(record.PollTime);
        maxError_.push_back(record.MaxError);
        onChange_.push_back((record.Options & options::kOnChange) != 0);
        onCommand_.push_back((record.Options & options::kOnCommand) != 0);
        converted_.push_back(record.DataFormat != 0 || record.OperationCode != 0);
    }
    stats_.resize(rules_.size());
    lastStart_.resize(rules_.size());
    lastSent_.resize(rules_.size());
    inPass_.resize(rules_.size());
    commandDue_.resize(rules_.size());
    retryAt_.resize(rules_.size());
    // DMX input with nothing received yet: every channel holds its default.
    if (!dmxOutput_)
        std::copy(defaults_.begin(), defaults_.end(), area_.begin());
}

void ConverterRun::receiveDmx(std::span<const std::uint8_t> channels)
{
    const std::size_t count = std::min(channels.size(), defaults_.size());
    std::copy_n(channels.begin(), count, area_.begin());
}

void ConverterRun::loseDmx()
{
    if (!dmxOutput_)
        std::copy(defaults_.begin(), defaults_.end(), area_.begin());
}

std::chrono::milliseconds ConverterRun::retryInterval(std::size_t index) const
{
    return pollMs_[index] > 0 ? std::chrono::milliseconds(pollMs_[index]) : kWriteRetry;
}

bool ConverterRun::writesFailed() const
{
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
    for (std::size_t index = 0; index < rules_.size(); ++index)
        commandDue_[index] = rules_[index].write() && onCommand_[index];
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
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    return elapsed <= 0 ? 0.0 : static_cast<double>(busyUs_) / static_cast<double>(elapsed);
}

std::optional<std::size_t> ConverterRun::dueRule(Clock::time_point now,
                                                 Clock::time_point& next) const
{
    next = now + std::chrono::milliseconds(100);
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        if (!rule.valid || stats_[index].blocked || (rule.write() && !sendWrites_))
            continue;
        if (rule.write()) {
            // A write that failed goes again at its retry time, whatever made it due.
            if (retryAt_[index]) {
                if (*retryAt_[index] <= now)
                    return index;
                next = std::min(next, *retryAt_[index]);
                continue;
            }
            if (commandDue_[index] ||
                (onChange_[index] && lastSent_[index] != valuesAt(rule, area_)))
                return index;
            if (pollMs_[index] == 0)
                continue;
        }
        if (!lastStart_[index])
            return index;
        const Clock::time_point due =
            *lastStart_[index] + std::chrono::milliseconds(pollMs_[index]);
        if (due <= now)
            return index;
        next = std::min(next, due);
    }
    return std::nullopt;
}

bool ConverterRun::sleepUntil(Clock::time_point until, std::stop_token stop) const
{
    while (!stop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

void ConverterRun::send(ModbusLink& link, std::size_t index, std::stop_token stop)
{
    const ProbeRule& rule = rules_[index];
    RunRuleStats& stats = stats_[index];
    const Clock::time_point start = Clock::now();
    lastStart_[index] = start;
    // What a write sends; taken as sent only once the slave has answered it.
    const std::vector<std::uint16_t> values =
        rule.write() ? valuesAt(rule, area_) : std::vector<std::uint16_t>();
    const RuleOutcome outcome = link.run(rule, area_, area_, stop);
    if (outcome.status == ProbeStatus::NotRun)
        return;
    if (rule.write()) {
        if (outcome.status == ProbeStatus::Answered) {
            lastSent_[index] = values;
            commandDue_[index] = false;
            retryAt_[index].reset();
        } else {
            retryAt_[index] = start + retryInterval(index);
        }
    }
    ++stats.requests;
    busyUs_ += outcome.roundTripUs;
    switch (outcome.status) {
    case ProbeStatus::Answered:
        ++stats.answers;
        stats.failedInARow = 0;
        stats.lastUs = outcome.roundTripUs;
        stats.totalUs += outcome.roundTripUs;
        stats.maxUs = std::max(stats.maxUs, outcome.roundTripUs);
        if (!rule.write()) {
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
        if (!lineLostSince_)
            lineLostSince_ = std::chrono::system_clock::now();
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
        if (maxError_[index] > 0 && stats.failedInARow >= static_cast<int>(maxError_[index]))
            stats.blocked = true;
    }
}

void ConverterRun::run(ModbusLink& link, std::stop_token stop,
                       const std::function<void()>& everySecond,
                       const std::function<void()>& everyStep)
{
    started_ = Clock::now();
    Clock::time_point nextSecond = started_ + std::chrono::seconds(1);
    while (!stop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= nextSecond) {
            nextSecond += std::chrono::seconds(1);
            if (everySecond)
                everySecond();
        }
        if (everyStep)
            everyStep();
        Clock::time_point next;
        const std::optional<std::size_t> due = dueRule(now, next);
        if (!due) {
            const Clock::time_point wake = std::min(next, nextSecond);
            sleepUntil(everyStep ? std::min(wake, now + std::chrono::milliseconds(20)) : wake,
                       stop);
            continue;
        }
        send(link, *due, stop);
        // The first pass ends when every rule that runs has had its first request.
        inPass_[*due] = true;
        if (passUs_ == 0) {
            bool whole = true;
            for (std::size_t index = 0; index < rules_.size(); ++index) {
                const ProbeRule& rule = rules_[index];
                const bool runs = rule.valid && !stats_[index].blocked &&
                                  (!rule.write() || (sendWrites_ && pollMs_[index] > 0));
                whole = whole && (!runs || inPass_[index]);
            }
            if (whole)
                passUs_ = std::max<std::int64_t>(
                    1,
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_)
                        .count());
        }
        if (cyclicDelay_.count() > 0)
            sleepUntil(Clock::now() + cyclicDelay_, stop);
    }
}

} // namespace telvan

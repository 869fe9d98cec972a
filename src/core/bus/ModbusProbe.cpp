/*
 * Runs each probe rule once, in order, through the link, and gathers the outcomes into one
 * ProbePass with its counts, the last rule that went on the line, and the read-area bytes that
 * answered read rules filled. A valid write rule is held back unless writes were asked for; its
 * outcome then shows the values it would send. Between rules a stop request ends the pass.
 */
#include "bus/ModbusProbe.h"

#include <chrono>

namespace telvan {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

ProbePass runProbe(ModbusLink& link, const std::vector<ProbeRule>& rules,
                   const ProbeOptions& options, std::stop_token stop, const ProbeProgress& progress)
{
    ProbePass pass;
    pass.outcomes.resize(rules.size());
    const Clock::time_point start = Clock::now();
    for (std::size_t index = 0; index < rules.size(); ++index) {
        if (stop.stop_requested()) {
            pass.stopped = true;
            // The rules not reached keep the default NotRun status of the resized outcomes, and
            // each of them is counted as not sent.
            pass.notSent += static_cast<int>(rules.size() - index);
            break;
        }
        const ProbeRule& rule = rules[index];
        RuleOutcome& outcome = pass.outcomes[index];
        // Only a valid write rule is held back here; an invalid one goes to the link like any
        // other rule and gets the outcome run gives it.
        if (rule.write() && !options.sendWrites && rule.valid) {
            outcome.status = ProbeStatus::NotSent;
            outcome.values = valuesAt(rule, options.writeArea);
        } else {
            outcome = link.run(rule, pass.readArea, options.writeArea, stop);
        }
        // lastSent moves only for outcomes that went on the line, so NotSent, RuleInvalid and
        // NotRun leave it where it was.
        if (outcome.status != ProbeStatus::NotSent && outcome.status != ProbeStatus::RuleInvalid &&
            outcome.status != ProbeStatus::NotRun)
            pass.lastSent = static_cast<int>(index);
        switch (outcome.status) {
        case ProbeStatus::Answered:
            ++pass.answered;
            if (!rule.write()) {
                // Only answered read rules mark bytes: a register rule at position 10 with count 2
                // marks bytes 10 to 13.
                const auto [first, last] = ruleBytes(rule);
                for (int byte = first; byte <= last; ++byte)
                    pass.readFilled.set(static_cast<std::size_t>(byte));
            }
            break;
        case ProbeStatus::TimedOut:
            ++pass.timedOut;
            break;
        case ProbeStatus::NotSent:
            ++pass.notSent;
            break;
        case ProbeStatus::NotRun:
            pass.stopped = true; // stopped while the rule waited for its reply
            ++pass.notSent;
            break;
        // Exception, BadReply, PortError and RuleInvalid are all counted as failed.
        default:
            ++pass.failed;
            break;
        }
        if (progress)
            progress(index, outcome);
    }
    // The time covers the whole loop, the progress calls included.
    pass.passUs =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return pass;
}

} // namespace telvan

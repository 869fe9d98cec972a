/*
 * Sends single echoes to one address until two have been answered in all, about five seconds have
 * passed, or a stop is requested; the address text itself is the echo's data.
 */
#include "system/SendPing.h"

namespace telvan {

namespace {
constexpr int kSleepMs = 10;
}

PingCheck Send_Ping(const std::string& address, IcmpEchoClient& client, Clock& clock,
                    const std::function<void()>& processEvents, std::stop_token stop)
{
    PingCheck check;
    const std::uint64_t t0 = clock.nowMs();
    int answered = 0;
    for (;;) {
        const EchoOutcome outcome = client.echo(address, address, kEchoTimeoutMs);
        if (outcome.failed) {
            check.reachable = false;
            return check;
        }
        check.ping_res = outcome.receivedBytes > 0 ? kPingAnswered : kPingUnanswered;
        // The windows work between two echoes.
        clock.sleepMs(kSleepMs);
        if (processEvents)
            processEvents();
        if (check.ping_res == kPingAnswered)
            ++answered;
        if (answered == kAnswersNeeded)
            break;
        if (clock.nowMs() - t0 > kPingLimitMs)
            break;
        if (stop.stop_requested()) {
            check.ping_res = kPingUnanswered;
            break;
        }
    }
    // The result follows only the last echo: if one echo is answered and the rest go unanswered
    // until the limit, the address is not reachable.
    check.reachable = check.ping_res == kPingAnswered;
    return check;
}

} // namespace telvan

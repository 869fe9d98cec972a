#pragma once
// The reachability check before an update: ICMP echoes for about five seconds.
#include "base/Clock.h"
#include "system/IcmpEchoClient.h"

#include <functional>
#include <stop_token>
#include <string>

namespace telvan {

inline constexpr int kPingLimitMs = 5000;
inline constexpr int kAnswersNeeded = 2;

// 0: no echo has reported yet; 1: the last echo was answered; 2: it was not.
enum PingResult : int { kPingNone = 0, kPingAnswered = 1, kPingUnanswered = 2 };

struct PingCheck
{
    bool reachable = false;
    int ping_res = kPingNone;
};

// Sends echoes until two are answered or the time is up; true when the last one was answered.
// `processEvents` lets the windows work between echoes.
// A stop request ends it after the echo under way, as not reachable.
PingCheck Send_Ping(const std::string& address, IcmpEchoClient& client, Clock& clock,
                    const std::function<void()>& processEvents, std::stop_token stop = {});

} // namespace telvan

#pragma once
// Platform services for tests: pure doubles by default; the real clock and ICMP client only where
// a test asks for them by name.
#include "app/Services.h"

#include "ManualClock.h"
#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace telvan::test {

// A clock that moves only when slept or advanced; with `real` set, the system clock.
class TestClock : public ManualClock
{
public:
    TimePoint now() override { return real ? system.now() : ManualClock::now(); }
    std::chrono::system_clock::time_point wallNow() override
    {
        return real ? system.wallNow() : ManualClock::wallNow();
    }
    bool sleepUntil(TimePoint until, std::stop_token stop = {}) override
    {
        return real ? system.sleepUntil(until, stop) : ManualClock::sleepUntil(until, stop);
    }
    bool real = false;
    SystemClock system;
};

// Answers from `script` (true: answered at once; false: a time-out of 400 ms on the test clock);
// the last scripted answer repeats, and an echo asked for with no script fails the test. `fail`
// makes every echo fail; with `real` set, the system's ICMP client answers.
class TestEchoClient : public IcmpEchoClient
{
public:
    explicit TestEchoClient(TestClock& clock) : clock_(clock) {}
    EchoOutcome echo(const std::string& address, const std::string& text, int timeoutMs) override
    {
        addresses.push_back(address);
        if (fail)
            return {true, 0};
        if (real)
            return system.echo(address, text, timeoutMs);
        if (script.empty()) {
            ADD_FAILURE() << "an echo to " << address << " was asked for with no script";
            return {true, 0};
        }
        const bool answered = script.front();
        if (script.size() > 1)
            script.pop_front();
        clock_.advance(std::chrono::milliseconds(answered ? 1 : timeoutMs));
        return {false, answered ? 1036 : 0};
    }
    std::deque<bool> script;
    bool fail = false;
    bool real = false;
    std::vector<std::string> addresses;
    SocketIcmpEchoClient system;

private:
    TestClock& clock_;
};

// Answers every request with `reply` and records the addresses asked for.
class ScriptedHttpGet : public HttpGet
{
public:
    std::string get(const std::string& url) override
    {
        urls.push_back(url);
        return reply;
    }
    std::string reply;
    std::vector<std::string> urls;
};

struct TestServices
{
    Services services() { return {boxes, urls, echo, runner, clock, http}; }

    ScriptedMessageBoxes boxes;
    RecordingUrlOpener urls;
    TestClock clock;
    TestEchoClient echo{clock};
    SpawnProgramRunner runner;
    ScriptedHttpGet http;
};

} // namespace telvan::test

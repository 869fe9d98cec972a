#pragma once
// Platform services for tests: the real ones by default, scripted ones when a test asks.
#include "app/Services.h"

#include "ScriptedMessageBoxes.h"

#include <deque>
#include <optional>

namespace telvan::test {

// The system clock, or with `fake` set a clock that moves only when slept or told to.
class TestClock : public Clock
{
public:
    std::uint64_t nowMs() override { return fake ? now : system.nowMs(); }
    void sleepMs(int milliseconds) override
    {
        if (fake)
            now += static_cast<std::uint64_t>(milliseconds);
        else
            system.sleepMs(milliseconds);
    }
    bool fake = false;
    std::uint64_t now = 0;
    SystemClock system;
};

// The real ICMP client, or answers from `script` (true: answered at once; false: a time-out of
// 400 ms on the test clock). The last scripted answer repeats; `fail` makes every echo fail.
class TestEchoClient : public IcmpEchoClient
{
public:
    explicit TestEchoClient(TestClock& clock) : clock_(clock) {}
    EchoOutcome echo(const std::string& address, const std::string& text, int timeoutMs) override
    {
        addresses.push_back(address);
        if (fail)
            return {true, 0};
        if (script.empty())
            return real.echo(address, text, timeoutMs);
        const bool answered = script.front();
        if (script.size() > 1)
            script.pop_front();
        clock_.now += answered ? 1 : static_cast<std::uint64_t>(timeoutMs);
        return {false, answered ? 1036 : 0};
    }
    std::deque<bool> script;
    bool fail = false;
    std::vector<std::string> addresses;
    SocketIcmpEchoClient real;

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

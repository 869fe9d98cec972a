/*
 * Checks Send_Ping against a scripted echo client and a manual clock, so no network is used and
 * time moves only as echoes wait. Send_Ping echoes the address with the address as text and calls
 * the given callback after each echo. It returns reachable once two echoes are answered, or gives
 * up after about five seconds. A client error ends it at once, and a stop token ends it after the
 * echo under way. ping_res is 1 when reachable, 2 when not reached and 0 when the client cannot
 * use the address, as the tests show.
 */
#include "system/SendPing.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <deque>

namespace telvan {
namespace {

// Starts at 1,000,000 ms, so that no tick count is mistaken for "never".
struct FakeClock : test::ManualClock
{
    FakeClock() { advance(std::chrono::milliseconds(1000000)); }
};

// Answers from a script: true answers at once, false times out after 400 ms. The last entry
// repeats once the script is used up.
class ScriptedEchoClient : public IcmpEchoClient
{
public:
    ScriptedEchoClient(FakeClock& clock, std::deque<bool> answers)
        : clock_(clock), answers_(std::move(answers))
    {}
    EchoOutcome echo(const std::string& address, const std::string& text, int timeoutMs) override
    {
        ++echoes;
        lastAddress = address;
        lastText = text;
        // The answer is read before popping, and the last entry is never popped, so it repeats.
        const bool answered = answers_.front();
        if (answers_.size() > 1)
            answers_.pop_front();
        // An answer costs 1 ms; a miss costs the full timeout Send_Ping passed in.
        clock_.advance(std::chrono::milliseconds(answered ? 1 : timeoutMs));
        // A false first field marks no client error; an answered echo also returns a nonzero
        // second field.
        return {false, answered ? 1036 : 0};
    }
    int echoes = 0;
    std::string lastAddress;
    std::string lastText;

private:
    FakeClock& clock_;
    std::deque<bool> answers_;
};

class SendPingTest : public ::testing::Test
{
protected:
    PingCheck run(std::deque<bool> answers)
    {
        // Each run gets a fresh client and takes its start time before the call, so elapsed time
        // covers only this run.
        client = std::make_unique<ScriptedEchoClient>(clock, std::move(answers));
        start = clock.nowMs();
        return Send_Ping("10.0.0.7", *client, clock, [this] { ++processed; });
    }
    FakeClock clock;
    std::unique_ptr<ScriptedEchoClient> client;
    std::uint64_t start = 0;
    int processed = 0;
};

TEST_F(SendPingTest, AlwaysAnsweredEndsAfterTwoEchoes)
{
    const PingCheck check = run({true});
    EXPECT_TRUE(check.reachable);
    EXPECT_EQ(check.ping_res, 1);
    EXPECT_EQ(client->echoes, 2);
    EXPECT_EQ(client->lastAddress, "10.0.0.7");
    EXPECT_EQ(client->lastText, "10.0.0.7");
    EXPECT_EQ(processed, 2); // the windows work between echoes
}

TEST_F(SendPingTest, NeverAnsweredGivesUpAfterAboutFiveSeconds)
{
    const PingCheck check = run({false});
    EXPECT_FALSE(check.reachable);
    EXPECT_EQ(check.ping_res, 2);
    // 13 misses must span 5000 to 5500 ms; at 400 ms each, that is 5200 ms.
    EXPECT_EQ(client->echoes, 13);
    EXPECT_GT(clock.nowMs() - start, 5000u);
    EXPECT_LT(clock.nowMs() - start, 5500u);
}

// Closing the update dialog ends the check after the echo under way, not five seconds later.
TEST_F(SendPingTest, AStopEndsItAfterTheEchoUnderWay)
{
    client = std::make_unique<ScriptedEchoClient>(clock, std::deque<bool>{false});
    std::stop_source stop;
    int echoesBeforeStop = 0;
    const PingCheck check = Send_Ping(
        "10.0.0.7", *client, clock,
        [&] {
            // The callback after the second echo requests the stop, so no third echo is sent.
            if (++echoesBeforeStop == 2)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_FALSE(check.reachable);
    EXPECT_EQ(client->echoes, 2);
}

TEST_F(SendPingTest, AnsweredUnansweredAnsweredIsReachable)
{
    // The miss between the two answers does not reset the count.
    const PingCheck check = run({true, false, true});
    EXPECT_TRUE(check.reachable);
    EXPECT_EQ(client->echoes, 3);
}

TEST_F(SendPingTest, AnsweredOnceThenNeverIsUnreachable)
{
    const PingCheck check = run({true, false});
    EXPECT_FALSE(check.reachable);
    EXPECT_EQ(check.ping_res, 2);
    EXPECT_GT(clock.nowMs() - start, 5000u);
}

class FailingClient : public IcmpEchoClient
{
public:
    // Reports a client error on every echo without advancing the clock.
    EchoOutcome echo(const std::string&, const std::string&, int) override { return {true, 0}; }
};

TEST_F(SendPingTest, AnAddressThatCannotBeUsedFailsAtOnce)
{
    FailingClient failing;
    const PingCheck check = Send_Ping("192.168..205", failing, clock, {});
    EXPECT_FALSE(check.reachable);
    EXPECT_EQ(check.ping_res, 0);
    // The clock never moved from its start, so no echo waited.
    EXPECT_EQ(clock.nowMs(), 1000000u);
}

} // namespace
} // namespace telvan

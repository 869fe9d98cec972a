// Which sACN packets a receiver of E1.31-2018 takes, and which source it follows, on a clock the
// test sets: every packet carries the time it arrived.
#include "dmx/SacnSources.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using namespace std::chrono_literals;
using Time = SacnSources::Clock::time_point;

const Time kStart{};

e131::DataPacket packet(std::uint8_t desk, std::uint8_t sequence, std::uint8_t level,
                        std::uint8_t priority = 100, std::uint8_t options = 0)
{
    e131::DataPacket sent;
    sent.cid.fill(desk);
    sent.sourceName = "Desk " + std::to_string(desk);
    sent.sequence = sequence;
    sent.priority = priority;
    sent.options = options;
    sent.levels = {level, level};
    return sent;
}

std::optional<int> firstLevel(const SacnSources& sources)
{
    if (!sources.live())
        return std::nullopt;
    return sources.levels()[0];
}

TEST(SacnSourcesTest, SequenceNumbersOfOneSource)
{
    struct Case
    {
        std::uint8_t next;
        bool taken;
    };
    // After sequence 100: a step back of 1 to 19 and a repeat are discarded; 20 back counts as a
    // source that started again; forward, across 255 to 0 too, is taken.
    const Case cases[] = {{101, true}, {100, false}, {99, false}, {81, false},
                          {80, true},  {120, true},  {255, true}};
    for (const Case& check : cases) {
        SacnSources sources;
        ASSERT_TRUE(sources.take(packet(1, 100, 10), kStart));
        EXPECT_EQ(sources.take(packet(1, check.next, 20), kStart + 10ms), check.taken)
            << int(check.next);
        EXPECT_EQ(firstLevel(sources), check.taken ? 20 : 10) << int(check.next);
    }
    SacnSources wrapping;
    wrapping.take(packet(1, 250, 10), kStart);
    EXPECT_TRUE(wrapping.take(packet(1, 3, 30), kStart + 10ms));
    EXPECT_FALSE(wrapping.take(packet(1, 252, 40), kStart + 20ms));
    EXPECT_EQ(firstLevel(wrapping), 30);
}

TEST(SacnSourcesTest, WhatAReceiverDiscards)
{
    SacnSources sources;
    EXPECT_FALSE(sources.take(packet(1, 1, 10, 201), kStart)); // above the highest priority
    EXPECT_FALSE(sources.take(packet(1, 2, 10, 100, e131::kPreviewData), kStart));
    e131::DataPacket text = packet(1, 3, 10);
    text.startCode = 0x17;
    EXPECT_FALSE(sources.take(text, kStart));
    EXPECT_FALSE(sources.live());
    EXPECT_TRUE(sources.take(packet(1, 4, 10, 200), kStart));
    EXPECT_TRUE(sources.take(packet(2, 1, 20, 0), kStart)); // priority 0 is a priority
    EXPECT_EQ(firstLevel(sources), 10);
}

TEST(SacnSourcesTest, TheHighestPriorityWinsAndATieKeepsTheFirst)
{
    SacnSources sources;
    sources.take(packet(1, 1, 10, 100), kStart);
    sources.take(packet(2, 1, 20, 0), kStart + 5ms); // lower: never followed
    EXPECT_EQ(firstLevel(sources), 10);
    EXPECT_FALSE(sources.conflict());
    sources.take(packet(3, 1, 30, 100), kStart + 10ms);
    sources.take(packet(1, 2, 11, 100), kStart + 20ms);
    sources.take(packet(3, 2, 31, 100), kStart + 30ms);
    EXPECT_EQ(firstLevel(sources), 11) << "the first of two at one priority is kept";
    EXPECT_EQ(sources.conflict(), (SacnSources::Conflict{"Desk 1", "Desk 3", 100}));
    sources.take(packet(3, 3, 32, 150), kStart + 40ms);
    EXPECT_EQ(firstLevel(sources), 32) << "a higher priority wins at once";
    EXPECT_FALSE(sources.conflict());
    // Desk 3 goes quiet; after the loss time only desk 1 (at 100) and desk 2 are left.
    sources.take(packet(1, 3, 12, 100), kStart + 2600ms);
    sources.take(packet(2, 2, 22, 0), kStart + 2600ms);
    sources.expire(kStart + 2600ms);
    EXPECT_EQ(firstLevel(sources), 12);
}

TEST(SacnSourcesTest, LossCountsFromArrivalAndATerminatedStreamIsLostAtOnce)
{
    SacnSources sources;
    sources.take(packet(1, 1, 10), kStart);
    sources.expire(kStart + 2500ms);
    EXPECT_TRUE(sources.live()) << "lost only after the loss time";
    sources.expire(kStart + 2501ms);
    EXPECT_FALSE(sources.live());

    // A packet read late still counts from when it arrived.
    SacnSources late;
    late.take(packet(1, 1, 10), kStart);
    late.take(packet(1, 2, 11), kStart + 100ms);
    late.expire(kStart + 2700ms);
    EXPECT_FALSE(late.live());

    SacnSources ended;
    ended.take(packet(1, 1, 10, 100), kStart);
    ended.take(packet(2, 1, 20, 50), kStart);
    EXPECT_FALSE(ended.take(packet(1, 2, 0, 100, e131::kStreamTerminated), kStart + 10ms));
    EXPECT_EQ(firstLevel(ended), 20) << "the next source takes over at once";
    ended.take(packet(2, 2, 0, 50, e131::kStreamTerminated), kStart + 20ms);
    EXPECT_FALSE(ended.live());
}

} // namespace
} // namespace telvan

#pragma once
// A clock that moves only when slept or advanced: timed code runs on it without waiting, and its
// tests count exactly.
#include "base/Clock.h"

namespace telvan::test {

class ManualClock : public Clock
{
public:
    TimePoint now() override { return TimePoint{} + elapsed; }
    // The wall clock starts at 2026-01-01 00:00:00 UTC.
    std::chrono::system_clock::time_point wallNow() override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
    }
    bool sleepUntil(TimePoint until, std::stop_token stop = {}) override
    {
        ++sleeps;
        if (stop.stop_requested())
            return false;
        if (until > now())
            elapsed = until - TimePoint{};
        return true;
    }
    void advance(std::chrono::steady_clock::duration by) { elapsed += by; }

    std::chrono::steady_clock::duration elapsed{};
    int sleeps = 0;
};

} // namespace telvan::test

#pragma once
// A clock that moves only when slept or advanced: timed code runs on it without waiting, and its
// tests count exactly. Its time may be read from another thread (a server's) while a test
// advances it.
#include "base/Clock.h"

#include <atomic>
#include <stop_token>

namespace telvan::test {

class ManualClock : public Clock
{
public:
    TimePoint now() override { return TimePoint{} + elapsed.load(); }
    // The wall clock starts at 2026-01-01 00:00:00 UTC.
    std::chrono::system_clock::time_point wallNow() override
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed.load());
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
    void advance(std::chrono::steady_clock::duration by) { elapsed = elapsed.load() + by; }

    std::atomic<std::chrono::steady_clock::duration> elapsed{};
    int sleeps = 0;
};

// A clock the run moves by its own waits; the run is stopped when it would wait past `end`, so
// that a run of 10 s of this clock takes as long as its requests do.
struct RunClock : ManualClock
{
    bool sleepUntil(TimePoint until, std::stop_token token = {}) override
    {
        if (until >= end) {
            elapsed = end - TimePoint{};
            stop.request_stop();
            return false;
        }
        return ManualClock::sleepUntil(until, token);
    }
    // Runs for `duration` of this clock from now: the stop to hand to the run.
    std::stop_token runFor(std::chrono::steady_clock::duration duration)
    {
        end = now() + duration;
        stop = {};
        return stop.get_token();
    }

    TimePoint end = TimePoint::max();
    std::stop_source stop;
};

} // namespace telvan::test

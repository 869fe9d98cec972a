#pragma once
// Time as every waiting loop and timed run sees it, passed in so that tests run them on a clock
// they advance.
#include <chrono>
#include <cstdint>
#include <stop_token>

namespace telvan {

class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    // The steady time, for intervals and due times.
    virtual TimePoint now() = 0;
    // The wall clock's time, for what a person reads ("line lost since 14:02:11").
    virtual std::chrono::system_clock::time_point wallNow() = 0;
    // Returns at `until`, or sooner at a stop request: false when the stop came first.
    virtual bool sleepUntil(TimePoint until, std::stop_token stop = {}) = 0;

    // A millisecond tick count of `now`.
    std::uint64_t nowMs();
    void sleepMs(int milliseconds) { sleepUntil(now() + std::chrono::milliseconds(milliseconds)); }
};

// The system's steady and wall clocks, and a real sleep that a stop request ends.
class SystemClock : public Clock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() override
    {
        return std::chrono::system_clock::now();
    }
    bool sleepUntil(TimePoint until, std::stop_token stop = {}) override;
};

} // namespace telvan

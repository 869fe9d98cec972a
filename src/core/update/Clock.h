#pragma once
// Time as the waiting loops see it, so tests can run them without waiting.
#include <cstdint>

namespace telvan {

class Clock
{
public:
    virtual ~Clock() = default;
    // A millisecond tick count.
    virtual std::uint64_t nowMs() = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

// The system's steady clock and a real sleep.
class SystemClock : public Clock
{
public:
    std::uint64_t nowMs() override;
    void sleepMs(int milliseconds) override;
};

} // namespace telvan

#include "base/Clock.h"

#include <condition_variable>
#include <mutex>

namespace telvan {

std::uint64_t Clock::nowMs()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
}

bool SystemClock::sleepUntil(TimePoint until, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing else notifies: the wait ends at `until` or at the stop request.
    return !wake.wait_until(lock, stop, until, [] { return false; }) && !stop.stop_requested();
}

} // namespace telvan

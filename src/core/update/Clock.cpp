/*
 * Reads the steady clock, which never goes back when the wall clock is set, in whole milliseconds
 * since its own epoch; sleeping blocks the calling thread.
 */
#include "update/Clock.h"

#include <chrono>
#include <thread>

namespace telvan {

std::uint64_t SystemClock::nowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SystemClock::sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace telvan

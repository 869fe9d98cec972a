/*
 * Installs one handler for SIGINT and SIGTERM that sets a process-wide atomic flag for as long as
 * a StopSignals object lives, and restores the previous handlers on destruction. Building one
 * clears the flag, so an earlier stop does not end the next run.
 */
#pragma once
// Ctrl+C and SIGTERM as a request to stop what a command is serving or scanning.
#include <atomic>
#include <csignal>

namespace telvan::cli {

class StopSignals
{
public:
    StopSignals()
    {
        stopped() = false;
        struct sigaction action = {};
        action.sa_handler = [](int) { stopped() = true; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInterrupt_);
        sigaction(SIGTERM, &action, &oldTerminate_);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInterrupt_, nullptr);
        sigaction(SIGTERM, &oldTerminate_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static bool received() { return stopped(); }

private:
    // A function-local static is reachable from the captureless lambda used as the handler.
    static std::atomic<bool>& stopped()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    struct sigaction oldInterrupt_ = {};
    struct sigaction oldTerminate_ = {};
};

} // namespace telvan::cli

/*
 * Starts the external updater with posix_spawn and waits for it without blocking. SpawnedProgram
 * reaps the child with WNOHANG and remembers the outcome. runProgram polls it until it ends, the
 * wait limit passes or a stop is requested.
 */
#include "update/ProgramRunner.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace telvan {

namespace {

class SpawnedProgram : public RunningProgram
{
public:
    explicit SpawnedProgram(pid_t pid) : pid_(pid) {}
    // Once ended it stays ended. A waitpid error counts as ended with no exit code, and a death by
    // signal gives 128 plus the signal, so signal 9 gives 137.
    bool hasEnded() override
    {
        if (ended_)
            return true;
        int status = 0;
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        ended_ = result == pid_ || result < 0;
        if (result == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return ended_;
    }
    std::optional<int> exitCode() const override { return exitCode_; }

private:
    pid_t pid_;
    bool ended_ = false;
    std::optional<int> exitCode_;
};

} // namespace

std::unique_ptr<RunningProgram> SpawnProgramRunner::start(const std::filesystem::path& program)
{
    const std::string path = program.string();
    // The program gets no arguments besides its own path as argv[0].
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return nullptr;
    return std::make_unique<SpawnedProgram>(pid);
}

// An empty run comes back when the program cannot be started. On a time-out or a stop the program
// is left running and no exit code is given. After the program has ended, one more poll interval
// passes before returning.
ProgramRun runProgram(const std::filesystem::path& program, ProgramRunner& runner, Clock& clock,
                      std::stop_token stop, const std::function<void()>& started)
{
    const std::unique_ptr<RunningProgram> running = runner.start(program);
    if (!running)
        return {};
    if (started)
        started();
    const std::uint64_t t0 = clock.nowMs();
    for (;;) {
        if (running->hasEnded()) {
            clock.sleepMs(kUpdaterPollMs);
            return {true, running->exitCode()};
        }
        if (clock.nowMs() - t0 >= kUpdaterWaitLimitMs)
            return {true, std::nullopt};
        if (stop.stop_requested())
            return {true, std::nullopt, true};
        clock.sleepMs(kUpdaterPollMs);
    }
}

} // namespace telvan

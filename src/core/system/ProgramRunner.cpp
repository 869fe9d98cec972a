/*
 * Starts a program through posix_spawn, with its path as the only argument, and polls it with
 * waitpid until it ends, a time limit passes or a stop is requested. The child's standard error
 * goes to an anonymous temporary file. SpawnedProgram owns that file and reads its tail only after
 * the child has been reaped. runProgram drives any ProgramRunner through hasEnded, exitCode and
 * errorOutput, and takes all its time from the Clock.
 */
#include "system/ProgramRunner.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace telvan {

namespace {

// A file that is gone from the folder as soon as it is made, closed with its owner.
using ClosedFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

class SpawnedProgram : public RunningProgram
{
public:
    SpawnedProgram(pid_t pid, ClosedFile errors) : pid_(pid), errors_(std::move(errors)) {}
    bool hasEnded() override
    {
        if (ended_)
            return true;
        int status = 0;
        // WNOHANG makes this return 0 while the child still runs. A negative result, such as for a
        // child already reaped, also counts as ended but leaves no exit code.
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        ended_ = result == pid_ || result < 0;
        if (result == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return ended_;
    }
    std::optional<int> exitCode() const override { return exitCode_; }
    std::string errorOutput() const override
    {
        if (!ended_ || !errors_)
            return {};
        const int descriptor = fileno(errors_.get());
        const off_t size = lseek(descriptor, 0, SEEK_END);
        if (size <= 0)
            return {};
        // Only the last kProgramOutputKept bytes are read: of 20000 bytes written, 16384 are kept,
        // read from offset 3616.
        const off_t kept = std::min<off_t>(size, static_cast<off_t>(kProgramOutputKept));
        std::string text(static_cast<std::size_t>(kept), '\0');
        const ssize_t read = pread(descriptor, text.data(), text.size(), size - kept);
        text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return text;
    }

private:
    pid_t pid_;
    ClosedFile errors_;
    bool ended_ = false;
    std::optional<int> exitCode_;
};

} // namespace

std::unique_ptr<RunningProgram> SpawnProgramRunner::start(const std::filesystem::path& program)
{
    const std::string path = program.string();
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // When no temporary file can be made, the child keeps this process's standard error and
    // errorOutput returns nothing.
    ClosedFile errors(std::tmpfile(), &std::fclose);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors) {
        // Only the program gets it, as its standard error; nothing else started inherits it.
        fcntl(fileno(errors.get()), F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), STDERR_FILENO);
    }
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return nullptr;
    return std::make_unique<SpawnedProgram>(pid, std::move(errors));
}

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
        // The end is checked before the limit and the stop, so a program that has ended is
        // reported with its exit code even when a stop was also requested.
        if (running->hasEnded()) {
            clock.sleepMs(kUpdaterPollMs);
            return {.started = true,
                    .exitCode = running->exitCode(),
                    .stopped = false,
                    .errorOutput = running->errorOutput()};
        }
        if (clock.nowMs() - t0 >= kUpdaterWaitLimitMs)
            return {.started = true, .exitCode = std::nullopt, .stopped = false, .errorOutput = {}};
        if (stop.stop_requested())
            return {.started = true, .exitCode = std::nullopt, .stopped = true, .errorOutput = {}};
        clock.sleepMs(kUpdaterPollMs);
    }
}

} // namespace telvan

#pragma once
// Starting the external updater and waiting for it to end.
#include "base/Clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace telvan {

inline constexpr int kUpdaterWaitLimitMs = 150000;
inline constexpr int kUpdaterPollMs = 10;

#ifdef _WIN32
inline constexpr const char* kUpdaterProgramName = "Ethernet_Update.exe";
#else
inline constexpr const char* kUpdaterProgramName = "Ethernet_Update";
#endif

// A started program.
class RunningProgram
{
public:
    virtual ~RunningProgram() = default;
    virtual bool hasEnded() = 0;
    // How it ended, once it has, when the runner knows.
    virtual std::optional<int> exitCode() const { return std::nullopt; }
    // What it wrote to its standard error (the last kProgramOutputKept bytes), once it has
    // ended, when the runner kept it.
    virtual std::string errorOutput() const { return {}; }
};

inline constexpr std::size_t kProgramOutputKept = 16 * 1024;

class ProgramRunner
{
public:
    virtual ~ProgramRunner() = default;
    // Starts `program` with an empty command line in this program's folder; null when it
    // cannot be started.
    virtual std::unique_ptr<RunningProgram> start(const std::filesystem::path& program) = 0;
};

// posix_spawn and waitpid; the program's standard error goes to a file of its own that is read
// once it has ended.
class SpawnProgramRunner : public ProgramRunner
{
public:
    std::unique_ptr<RunningProgram> start(const std::filesystem::path& program) override;
};

struct ProgramRun
{
    bool started = false;
    // Nothing when it was still running at the limit or at a stop, or the runner does not know.
    std::optional<int> exitCode;
    // The wait was ended by a stop request; the program was left running.
    bool stopped = false;
    // What it wrote to its standard error, when it ended and the runner kept it.
    std::string errorOutput;
};

// Starts `program` and waits, polling every 10 ms, until it ends, 150000 ms have passed or `stop`
// is requested (the program is then left running). `started` is called once it has started.
ProgramRun runProgram(const std::filesystem::path& program, ProgramRunner& runner, Clock& clock,
                      std::stop_token stop = {}, const std::function<void()>& started = {});

// The same; false when it could not be started.
inline bool Start_Program(const std::filesystem::path& program, ProgramRunner& runner, Clock& clock)
{
    return runProgram(program, runner, clock).started;
}

} // namespace telvan

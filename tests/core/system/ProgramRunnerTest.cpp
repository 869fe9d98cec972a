/*
 * Checks Start_Program, which starts the updater through a ProgramRunner, waits for it to end
 * using a clock and returns whether it could be started. A program that never ends is given up on
 * after 150 seconds of the clock. A real shell script shows that the updater gets no arguments and
 * that the wait lasts until it exits.
 */
#include "system/ProgramRunner.h"

#include "TempDir.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

using CountingClock = test::ManualClock;

// Reports running forever, so only the time limit can end the wait.
class NeverEnding : public RunningProgram
{
public:
    bool hasEnded() override { return false; }
};

class StubRunner : public ProgramRunner
{
public:
    std::unique_ptr<RunningProgram> start(const fs::path& program) override
    {
        started = program;
        return std::make_unique<NeverEnding>();
    }
    fs::path started;
};

TEST(ProgramRunnerTest, StopsWaitingAfter150Seconds)
{
    StubRunner runner;
    CountingClock clock;
    // Start_Program still returns true here; with the manual clock, the wait moves it to exactly
    // 150000 ms.
    EXPECT_TRUE(Start_Program("/x/Ethernet_Update", runner, clock));
    EXPECT_EQ(runner.started, "/x/Ethernet_Update");
    EXPECT_EQ(clock.nowMs(), 150000u);
}

TEST(ProgramRunnerTest, RunsTheUpdaterWithNoArgumentsAndWaitsForItsEnd)
{
    TempDir dir;
    writeFile(dir / "Ethernet_Update.xml", "<Ethernet_Update/>");
    const fs::path updater = dir / "Ethernet_Update";
    // The script sleeps 0.3 s, then writes its argument count and a copy of the job file next to
    // itself.
    writeFile(updater,
              "#!/bin/sh\nsleep 0.3\necho \"$#\" > \"$(dirname \"$0\")/arguments\"\n"
              "cat \"$(dirname \"$0\")/Ethernet_Update.xml\" > \"$(dirname \"$0\")/job-seen\"\n");
    fs::permissions(updater, fs::perms::owner_all);
    SpawnProgramRunner runner;
    SystemClock clock;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(Start_Program(updater, runner, clock));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(readFile(dir / "arguments"), "0\n");
    EXPECT_EQ(readFile(dir / "job-seen"), "<Ethernet_Update/>");
}

TEST(ProgramRunnerTest, AMissingUpdaterIsReported)
{
    TempDir dir;
    SpawnProgramRunner runner;
    SystemClock clock;
    // No file exists at the path, so starting fails.
    EXPECT_FALSE(Start_Program(dir / "Ethernet_Update", runner, clock));
}

} // namespace
} // namespace telvan

// Update Device as one use case, where it stops short: a device that does not answer, an updater
// that cannot be started, and a wait that is stopped while the updater runs.
#include "device/UpdateDevice.h"

#include "GoldenProject.h"
#include "TempDir.h"
#include "update/JobFile.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Time that passes only when slept, so that a device that never answers is given up at once.
using SteppedClock = test::ManualClock;

// A device on the bench: it answers every echo, or none.
class BenchDevice : public IcmpEchoClient
{
public:
    EchoOutcome echo(const std::string&, const std::string&, int) override
    {
        return {false, answers ? 1036 : 0};
    }
    bool answers = true;
};

class UpdateDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDefaultTexts(strings);
        test::writeGoldenProject(project);
        updater("exit 0");
    }
    void updater(const std::string& script)
    {
        writeFile(dir / "Ethernet_Update", "#!/bin/sh\n" + script + "\n");
        fs::permissions(dir / "Ethernet_Update", fs::perms::owner_all);
    }
    UpdateRequest request() const
    {
        return {.projectDir = project,
                .appDir = dir.path(),
                .masterDir = dir / "MASTER",
                .updater = dir / "Ethernet_Update",
                .address = "127.0.0.1",
                .option = kConfigurationOnly,
                .optionName = "Configuration"};
    }
    // Plans and runs the update; the steps as they were said, "name ok" or "name failed".
    UpdateOutcome run(std::stop_source stop = {})
    {
        const UpdatePlan plan = planUpdate(request(), strings);
        EXPECT_TRUE(plan.canStart()) << describeAll(plan.errors, strings) << plan.refusal;
        return runUpdate(
            plan, request(), {device, runner, realTime ? static_cast<Clock&>(system) : stepped},
            strings,
            [&](const UpdateEvent& event) {
                steps.push_back(std::string(updateStepName(event.step)) +
                                (event.ok ? " ok" : " failed"));
                if (event.step == UpdateStep::UpdaterStarted && stopWhenStarted)
                    stop.request_stop();
            },
            stop.get_token());
    }

    test::TempDir dir;
    fs::path project = dir / "Hall";
    LangStrings strings;
    BenchDevice device;
    SpawnProgramRunner runner;
    SteppedClock stepped;
    SystemClock system;
    bool realTime = false;
    std::vector<std::string> steps;
    bool stopWhenStarted = false;
};

TEST_F(UpdateDeviceTest, ADeviceThatDoesNotAnswerGetsNoJobAndLeavesNoRecord)
{
    device.answers = false;
    const UpdateOutcome outcome = run();
    EXPECT_EQ(steps, (std::vector<std::string>{"built ok", "ping failed"}));
    EXPECT_EQ(outcome.failedStep, UpdateStep::Ping);
    EXPECT_EQ(outcome.failure, strings[Msg::DeviceNotFound]);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_FALSE(fs::exists(dir / kJobFileName));
    EXPECT_FALSE(fs::exists(project / "history"));
    // The images of the check were written: they are what the next try sends.
    EXPECT_TRUE(fs::exists(project / "bin" / "bank2.bin"));
}

TEST_F(UpdateDeviceTest, AnUpdaterThatCannotStartLeavesNoRecordBehind)
{
    fs::permissions(dir / "Ethernet_Update", fs::perms::owner_read | fs::perms::owner_write);
    const UpdateOutcome outcome = run();
    EXPECT_EQ(steps, (std::vector<std::string>{"built ok", "ping ok", "job_file ok", "archived ok",
                                               "updater_started failed"}));
    EXPECT_EQ(outcome.failedStep, UpdateStep::UpdaterStarted);
    EXPECT_FALSE(outcome.entry);
    EXPECT_TRUE(listArchive(project).empty());
}

TEST_F(UpdateDeviceTest, AStopEndsTheWaitAndTheRecordKeepsNoExitCode)
{
    realTime = true;
    updater("sleep 2");
    stopWhenStarted = true;
    const UpdateOutcome outcome = run();
    EXPECT_EQ(steps.back(), "updater_ended failed");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.exitCode);
    EXPECT_FALSE(outcome.failedStep); // nothing failed: the wait was given up
    ASSERT_TRUE(outcome.entry);
    const std::vector<ArchiveEntry> listed = listArchive(project);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].manifest.updaterExitCode);
}

} // namespace
} // namespace telvan

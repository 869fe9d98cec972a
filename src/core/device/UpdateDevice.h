#pragma once
// Update Device as one use case, for the update dialog and for telvan-cli update: the
// configuration is loaded and checked once, its images written from that load, the device
// pinged, the job file written, the update recorded, the updater started and waited for. Each
// step is reported as it passes; a stop ends the wait (the updater keeps running).
#include "base/Clock.h"
#include "model/Configuration.h"
#include "system/IcmpEchoClient.h"
#include "system/ProgramRunner.h"
#include "update/UpdateArchive.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace telvan {

// Beside the job file: held by the update that uses the job file and the updater.
inline constexpr const char* kJobLockFileName = "Ethernet_Update.lock";

struct UpdateRequest
{
    std::filesystem::path projectDir;
    // Where the job file is written (the updater reads it there).
    std::filesystem::path appDir;
    // Where the firmware file is, for the options that send it.
    std::filesystem::path masterDir;
    std::filesystem::path updater;
    std::string address;
    int option = 0; // an UpdateOption
    bool readBack = false;
    // The option as the dialog names it, for the record.
    std::string optionName;
};

// What stands in the way before anything is done: a missing firmware or updater, a configuration
// that cannot be built or has errors. Warnings are for the user to accept.
struct UpdatePlan
{
    LoadedConfiguration loaded;
    std::vector<Problem> errors;
    std::vector<Problem> warnings;
    // Why nothing can start, naming the file and the folder; empty when it can.
    std::string refusal;

    bool canStart() const { return refusal.empty() && errors.empty(); }
};

UpdatePlan planUpdate(const UpdateRequest& request, const LangStrings& strings);

// Waiting: another update holds the job file and the updater; this one waits for it.
enum class UpdateStep { Built, Ping, Waiting, JobFile, Archived, UpdaterStarted, UpdaterEnded };

// "built", "ping", "waiting", "job_file", "archived", "updater_started", "updater_ended".
const char* updateStepName(UpdateStep step);

struct UpdateEvent
{
    UpdateStep step = UpdateStep::Built;
    bool ok = true;
    // What the step found: the reason of a failure, the archive folder, the exit code's text.
    std::string detail;
    std::optional<int> exitCode;
};

struct UpdateServices
{
    IcmpEchoClient& echo;
    ProgramRunner& runner;
    Clock& clock;
};

struct UpdateOutcome
{
    // The step that failed, when one did; the updater's own exit is in `exitCode`.
    std::optional<UpdateStep> failedStep;
    std::string failure;
    // How the last echo of the reachability check went: a PingResult.
    int pingResult = 0;
    std::optional<ArchiveEntry> entry;
    // Why the record could not be written (the update went on).
    std::string archiveFailure;
    std::optional<int> exitCode;
    // What the updater wrote to its standard error.
    std::string updaterOutput;
    // The wait ended by a stop: the updater may still be running (as it may when `exitCode` is
    // empty after the time limit).
    bool stopped = false;
    // The parameter block's checksum and the images' SHA-256.
    std::uint32_t checksum = 0;
    std::string bank1Sha256;
    std::string bank2Sha256;

    bool succeeded() const { return !failedStep && exitCode == 0; }
};

// Runs a plan that can start; `onEvent` is called from the calling thread after each step. The
// caller holds nothing: the configuration's lock is taken here for the whole run, and the job
// file's from writing it to the updater's end (an update that finds it held waits, saying so,
// until it is free or the stop).
UpdateOutcome runUpdate(const UpdatePlan& plan, const UpdateRequest& request,
                        UpdateServices services, const LangStrings& strings,
                        const std::function<void(const UpdateEvent&)>& onEvent,
                        std::stop_token stop = {});

} // namespace telvan

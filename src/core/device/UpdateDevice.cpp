/*
 * Turns an update request into a checked plan and then carries it out. planUpdate refuses early
 * for a missing firmware or updater or a history outside the configuration's folder; otherwise it
 * loads and checks the configuration once and sorts the problems into errors and warnings.
 * runUpdate works from that same load, never reloading, and walks a fixed order: images written,
 * device pinged, job file written, update archived, updater run. Each step reports to onEvent as
 * it passes or fails, and the outcome gathers checksums, the archive entry, the exit code and the
 * updater's output.
 */
#include "device/UpdateDevice.h"

#include "analysis/ProjectCheck.h"
#include "base/FileIo.h"
#include "base/FolderLock.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "image/ImagePairWriter.h"
#include "lang/AddedTexts.h"
#include "lang/Problem.h"
#include "system/SendPing.h"
#include "update/JobFile.h"

#include <chrono>

namespace telvan {

namespace {} // namespace

const char* updateStepName(UpdateStep step)
{
    switch (step) {
    case UpdateStep::Built:
        return "built";
    case UpdateStep::Ping:
        return "ping";
    case UpdateStep::Waiting:
        return "waiting";
    case UpdateStep::JobFile:
        return "job_file";
    case UpdateStep::Archived:
        return "archived";
    case UpdateStep::UpdaterStarted:
        return "updater_started";
    case UpdateStep::UpdaterEnded:
        return "updater_ended";
    }
    // Reached only for a value outside the enumerators, since each named step returns above.
    return "";
}

UpdatePlan planUpdate(const UpdateRequest& request, const LangStrings& strings)
{
    UpdatePlan plan;
    // Nothing is sent when the firmware the option asks for is not there.
    const std::filesystem::path firmware = request.masterDir / kFirmwareFileName;
    // The configuration-only option sends no firmware, so only the other options need the file;
    // each refusal returns at once with nothing loaded, so the first failing check is the one
    // reported.
    if (request.option != kConfigurationOnly && !isRegularFile(firmware)) {
        plan.refusal = strings[Msg::FirmwareMissing] + pathToUtf8(firmware);
        return plan;
    }
    if (!isRegularFile(request.updater)) {
        // The data folder is looked in first, and is where a user may put it.
        plan.refusal =
            withValues(strings[Msg::UpdaterMissing],
                       {pathToUtf8(request.updater.filename()), pathToUtf8(request.appDir)});
        return plan;
    }
    // The record is written inside the configuration's folder or not at all.
    if (const std::optional<std::filesystem::path> history =
            historyOutsideFolder(request.projectDir)) {
        plan.refusal = withValues(strings[Msg::HistoryNotInFolder], {pathToUtf8(*history)});
        return plan;
    }
    // Loaded only once every file check has passed; runUpdate encodes this very load, so what is
    // checked here is what gets sent.
    plan.loaded = loadConfiguration(request.projectDir);
    const ProjectCheck check = checkConfiguration(plan.loaded);
    // The check names a build that cannot be made among its errors.
    for (const Problem& problem : check.problems)
        (problem.severity == Severity::Error ? plan.errors : plan.warnings).push_back(problem);
    return plan;
}

UpdateOutcome runUpdate(const UpdatePlan& plan, const UpdateRequest& request,
                        UpdateServices services, const LangStrings& strings,
                        const std::function<void(const UpdateEvent&)>& onEvent,
                        std::stop_token stop)
{
    UpdateOutcome outcome;
    // Records the failing step and reason, reports a failed event and returns a copy of the
    // outcome, so each early exit keeps what earlier steps filled in.
    const auto fail = [&](UpdateStep step, std::string reason) {
        outcome.failedStep = step;
        outcome.failure = std::move(reason);
        onEvent({.step = step, .ok = false, .detail = outcome.failure, .exitCode = {}});
        return outcome;
    };
    const Configuration& configuration = plan.loaded.configuration;
    // A refusal from planning is preferred as the reason; otherwise the plan's errors are
    // described together.
    if (!plan.canStart() || !configuration.built())
        return fail(UpdateStep::Built,
                    plan.refusal.empty() ? describeAll(plan.errors, strings) : plan.refusal);
    // Nothing else rebuilds the images or changes the files while the update runs.
    std::string busy;
    // Held in an optional that lives until the function returns, so the configuration stays locked
    // through the updater's run; a failed lock reports what holds it through busy.
    const std::optional<FolderLock> lock = FolderLock::tryLock(request.projectDir, busy);
    if (!lock)
        return fail(UpdateStep::Built, lockFailureText(busy, strings));

    // The images of the one load that was checked.
    const DeviceImages images = encodeImages(configuration);
    if (const std::optional<std::string> failure =
            writeImagePair(request.projectDir, images.bank1, images.bank2))
        return fail(UpdateStep::Built, strings[Msg::ImagesNotWritten] + *failure);
    outcome.checksum = inspectBank1(images.bank1).storedChecksum;
    outcome.bank1Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank1));
    outcome.bank2Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank2));
    onEvent({.step = UpdateStep::Built,
             .ok = true,
             .detail = withValues(
                 strings[Msg::UpdateBuiltDetail],
                 {std::to_string(configuration.sent.size()), std::to_string(outcome.checksum)}),
             .exitCode = {}});

    const PingCheck ping = Send_Ping(request.address, services.echo, services.clock, {}, stop);
    outcome.pingResult = ping.ping_res;
    // A stop during the ping returns without an event, unlike fail, but still sets failedStep so
    // succeeded() is false.
    if (stop.stop_requested()) {
        // Stopped before anything was sent: nothing to report.
        outcome.stopped = true;
        outcome.failedStep = UpdateStep::Ping;
        return outcome;
    }
    if (!ping.reachable)
        return fail(UpdateStep::Ping,
                    strings[ping.ping_res == kPingUnanswered ? Msg::DeviceNotFound
                                                             : Msg::CheckTheIpAddress]);
    onEvent({.step = UpdateStep::Ping, .ok = true, .detail = request.address, .exitCode = {}});

    // One update at a time writes the job file and runs the updater, which reads it.
    std::optional<FolderLock> jobLock;
    std::string jobBusy;
    // Polls every 100 ms on the services' clock: a failure that leaves text in jobBusy ends the
    // run at once, while an empty jobBusy means another update holds the lock, so this one waits,
    // announcing it once and checking for a stop each round.
    for (bool said = false;
         !(jobLock = FolderLock::tryLockFile(request.appDir / kJobLockFileName, jobBusy));) {
        if (!jobBusy.empty())
            return fail(UpdateStep::Waiting, strings[Msg::UpdaterBusy] + jobBusy);
        if (!said) {
            onEvent({.step = UpdateStep::Waiting,
                     .ok = true,
                     .detail = strings[Msg::UpdateWaitingForUpdater],
                     .exitCode = {}});
            said = true;
        }
        if (stop.stop_requested()) {
            outcome.stopped = true;
            outcome.failedStep = UpdateStep::Waiting;
            return outcome;
        }
        services.clock.sleepMs(100);
    }
    const std::filesystem::path jobFile = request.appDir / kJobFileName;
    const SaveResult job =
        Compile_XML_Parameter_New_Boot(jobFile, {request.address, request.option, request.readBack,
                                                 request.masterDir, request.projectDir});
    if (!job)
        return fail(UpdateStep::JobFile,
                    withFileName(saveProblemText(job, strings), pathToUtf8(jobFile)));
    onEvent(
        {.step = UpdateStep::JobFile, .ok = true, .detail = pathToUtf8(jobFile), .exitCode = {}});

    // The record of what goes to the device; a failure to write it never stops the update.
    ArchiveWrite record = archiveUpdate(request.projectDir, jobFile,
                                        {.deviceAddress = request.address,
                                         .updateOption = request.optionName,
                                         .readBack = request.readBack,
                                         .programVersion = std::string(kProgramVersion)},
                                        std::chrono::system_clock::now());
    outcome.entry = std::move(record.entry);
    outcome.archiveFailure = std::move(record.failure);
    onEvent({.step = UpdateStep::Archived,
             .ok = outcome.entry.has_value(),
             .detail = outcome.entry ? pathToUtf8(outcome.entry->folder) : outcome.archiveFailure,
             .exitCode = {}});

    // The started event is sent from inside runProgram through this callback, not after it
    // returns.
    const ProgramRun run = runProgram(request.updater, services.runner, services.clock, stop, [&] {
        onEvent({.step = UpdateStep::UpdaterStarted,
                 .ok = true,
                 .detail = pathToUtf8(request.updater),
                 .exitCode = {}});
    });
    if (!run.started) {
        // An update that never started leaves no record behind.
        if (outcome.entry) {
            std::error_code ignored;
            // Errors from removing the entry folder are ignored; the updater's failure to start is
            // what gets reported.
            std::filesystem::remove_all(outcome.entry->folder, ignored);
            outcome.entry.reset();
        }
        return fail(UpdateStep::UpdaterStarted,
                    strings[Msg::UpdaterNotStarted] + pathToUtf8(request.updater));
    }
    outcome.exitCode = run.exitCode;
    outcome.updaterOutput = run.errorOutput;
    outcome.stopped = run.stopped;
    // The exit is written into the archive entry only when both exist; a stop or the wait limit
    // leaves no exit code.
    if (outcome.entry && run.exitCode)
        recordUpdaterExit(*outcome.entry, *run.exitCode);
    // Only exit code 0 counts as ok; without an exit code the detail says whether a stop or the
    // wait limit ended the wait.
    onEvent({.step = UpdateStep::UpdaterEnded,
             .ok = run.exitCode == 0,
             .detail = run.exitCode  ? strings[Msg::UpdateExitCode] + std::to_string(*run.exitCode)
                       : run.stopped ? strings[Msg::UpdateStoppedWaiting]
                                     : strings[Msg::UpdateWaitLimit],
             .exitCode = run.exitCode});
    // Returning releases the job lock first and then the configuration lock, in reverse of their
    // declaration.
    return outcome;
}

} // namespace telvan

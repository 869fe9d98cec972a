/*
 * Carries out the site actions on single configurations: checking, building images, writing a
 * device address, wording the update question and the reasons an entry is skipped, and updating
 * several devices in turn. Each action starts from resultFor, fills `details` with worded lines,
 * and sets `succeeded` only on success. siteProblemsOf picks out the site problems from readSite
 * that list the entry's name, and check, reasonsNotSent and updateInTurn all put those lines
 * first. Building and address writing hold a FolderLock on the configuration folder for the whole
 * operation and give up with the lock's failure text when another program holds it.
 */
#include "site/SiteActions.h"

#include "analysis/ProjectCheck.h"
#include "base/FolderLock.h"
#include "base/IpAddress.h"
#include "files/ParGenFile.h"
#include "image/DeviceImages.h"
#include "lang/AddedTexts.h"

#include <algorithm>

namespace telvan {

namespace {

// Copies only name and address; `succeeded` stays false, so every early return a caller makes
// reports failure.
SiteActionResult resultFor(const SiteEntry& entry)
{
    SiteActionResult result;
    result.name = entry.name;
    result.address = entry.address;
    return result;
}

// The site's problems that name the configuration, worded.
std::vector<std::string> siteProblemsOf(const SiteEntry& entry, const Site& site,
                                        const LangStrings& strings)
{
    std::vector<std::string> worded;
    // Matches the entry by exact name, in the order of site.problems; a duplicate address names
    // every configuration that shares it.
    for (const SiteProblem& problem : site.problems)
        if (std::find(problem.names.begin(), problem.names.end(), entry.name) !=
            problem.names.end())
            worded.push_back(siteProblemText(problem, ", ", strings));
    return worded;
}

} // namespace

SiteActionResult checkSiteEntry(const SiteEntry& entry, const Site& site,
                                const LangStrings& strings)
{
    // The error count starts with one per site problem naming the entry, so a shared address fails
    // the check even when the configuration's own checks pass.
    SiteActionResult result = resultFor(entry);
    result.details = siteProblemsOf(entry, site, strings);
    int errors = static_cast<int>(result.details.size());
    int warnings = 0;
    // Loads the configuration again from its folder rather than trusting the counts the site read
    // earlier.
    const ProjectCheck check = checkConfiguration(loadConfiguration(entry.folder));
    // Counted as the site's table counts them; worded as the problems list words them.
    for (const Problem& problem : check.problems) {
        errors += problem.severity == Severity::Error ? 1 : 0;
        warnings += problem.severity == Severity::Warning ? 1 : 0;
    }
    for (const Problem& problem : listedProblems(check.problems))
        result.details.push_back(describe(problem, strings));
    result.succeeded = errors == 0;
    // Example: one duplicate address, two check errors and one warning give errors 3 and warnings
    // 1, so SiteProblemCount gets {"3", "1"} and succeeded is false; only zero of both gives
    // SiteNoProblems.
    result.result = errors == 0 && warnings == 0
                        ? strings[Msg::SiteNoProblems]
                        : withValues(strings[Msg::SiteProblemCount],
                                     {std::to_string(errors), std::to_string(warnings)});
    return result;
}

SiteActionResult buildSiteEntry(const SiteEntry& entry, const LangStrings& strings)
{
    SiteActionResult result = resultFor(entry);
    // Preset so that the lock, build and write failures below all report "not built".
    result.result = strings[Msg::SiteNotBuilt];
    std::string failure;
    // The lock lives until return, covering both the build and the writing of the images.
    const std::optional<FolderLock> lock = FolderLock::tryLock(entry.folder, failure);
    if (!lock) {
        result.details.push_back(lockFailureText(failure, strings));
        return result;
    }
    const ImageBuild build = buildImages(entry.folder);
    std::optional<Problem> problem = build.problem();
    // Images are written only when the build reported no problem; either problem is then
    // described.
    if (!problem)
        problem = writeDeviceImages(entry.folder, build.images);
    if (problem) {
        result.details.push_back(describe(*problem, strings));
        return result;
    }
    result.succeeded = true;
    // The rule count is the size of the built configuration's `sent`; exactly 1 picks
    // SiteBuiltOne, 12 picks SiteBuilt with "12".
    const std::size_t rules = build.loaded.configuration.sent.size();
    result.result = withValues(strings[rules == 1 ? Msg::SiteBuiltOne : Msg::SiteBuilt],
                               {std::to_string(rules)});
    return result;
}

std::optional<std::string> setDeviceAddress(const std::filesystem::path& folder,
                                            const std::string& address, const LangStrings& strings)
{
    std::string failure;
    // Held until return, so the read and the write below happen under one lock.
    const std::optional<FolderLock> lock = FolderLock::tryLock(folder, failure);
    if (!lock)
        return lockFailureText(failure, strings);
    const std::filesystem::path file = folder / kParGenFileName;
    CommParametersRead read = readParGenFile(file);
    // Only Unreadable and Malformed refuse; any other read status goes on with the values that
    // were read.
    if (read.status == FileRead::Unreadable || read.status == FileRead::Malformed)
        return describe(loadProblem({read.status, read.reason}, kParGenFileName), strings);
    // Only the address is replaced; every other parameter is written back as it was read.
    read.values.ip = addressFields(address);
    // Only address problems refuse, and the first one found is returned; other parameter problems
    // do not stop the write.
    for (const Problem& problem : commParameterProblems(read.values, false))
        if (isAddressProblem(problem.message))
            return describe(problem, strings);
    if (const SaveResult saved = writeParGenFile(file, read.values); !saved)
        return std::string(kParGenFileName) + ": " + saved.failure;
    return std::nullopt;
}

std::string updateQuestionLine(const SiteEntry& entry, const LangStrings& strings)
{
    // As the site's table says it, from the same reading.
    const std::string changes = !entry.changedSinceUpdate   ? strings[Msg::SiteNeverSentTo]
                                : *entry.changedSinceUpdate ? entry.changesSummary
                                                            : strings[Msg::SiteNoChange];
    std::string line = entry.name + " (" + entry.address + "): " + changes;
    // The warning count is appended only when there is at least one.
    if (entry.warnings > 0)
        line += "; " + withValues(strings[Msg::SiteWarningCount], {std::to_string(entry.warnings)});
    return line;
}

std::vector<std::string> reasonsNotSent(const SiteEntry& entry, const Site& site,
                                        const LangStrings& strings)
{
    std::vector<std::string> reasons = siteProblemsOf(entry, site, strings);
    // The entry's errors count the site's problems too.
    const int ownErrors = entry.errors - static_cast<int>(reasons.size());
    if (ownErrors > 0)
        reasons.push_back(withValues(strings[Msg::SiteHasErrors], {std::to_string(ownErrors)}));
    // A missing address is given only when there is no other reason.
    if (reasons.empty() && entry.address.empty())
        reasons.push_back(strings[Msg::SiteNoAddress]);
    return reasons;
}

std::vector<SiteActionResult>
updateInTurn(const std::vector<SiteEntry>& entries, const Site& site, const SiteUpdateSetup& setup,
             UpdateServices services, const LangStrings& strings,
             const std::function<void(std::size_t index, const UpdateEvent& event)>& onEvent,
             std::stop_token stop, std::stop_token endWait)
{
    // Every path below pushes exactly one result per entry, so results follow the order of
    // `entries`.
    std::vector<SiteActionResult> results;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const SiteEntry& entry = entries[index];
        SiteActionResult result = resultFor(entry);
        result.result = strings[Msg::SiteNotUpdated];
        // Two configurations for one address: sending both would leave the device with the last.
        // A device that would never be sent says why, stopped or not.
        result.details = siteProblemsOf(entry, site, strings);
        // Stop is looked at only at the start of each entry, so an update already running
        // finishes; an entry with a site problem reports that problem instead of "stopped".
        if (result.details.empty() && (stop.stop_requested() || endWait.stop_requested())) {
            result.details.push_back(strings[Msg::SiteNotSentStopped]);
            results.push_back(std::move(result));
            continue;
        }
        const UpdateRequest request{.projectDir = entry.folder,
                                    .appDir = setup.appDir,
                                    .masterDir = setup.masterDir,
                                    .updater = setup.updater,
                                    .address = entry.address,
                                    .option = setup.option,
                                    .optionName = setup.optionName};
        // planUpdate is not run for an entry the site already refuses; its details are not empty,
        // so it is skipped below anyway.
        const UpdatePlan plan =
            result.details.empty() ? planUpdate(request, strings) : UpdatePlan{};
        if (!plan.refusal.empty())
            result.details.push_back(plan.refusal);
        for (const Problem& problem : listedProblems(plan.errors))
            result.details.push_back(describe(problem, strings));
        // A missing address is reported only when planning found nothing else.
        if (result.details.empty() && entry.address.empty())
            result.details.push_back(strings[Msg::SiteNoAddress]);
        if (!result.details.empty()) {
            results.push_back(std::move(result));
            continue;
        }
        // The callback adds the entry's index to each event; `endWait` lets the wait for the
        // updater end early.
        const UpdateOutcome outcome = runUpdate(
            plan, request, services, strings,
            [&](const UpdateEvent& event) { onEvent(index, event); }, endWait);
        result.succeeded = outcome.succeeded();
        result.updaterOutput = outcome.updaterOutput;
        // Outcomes are read in order: success, a failed step with its own text, the updater's exit
        // code after UpdateFailed, and otherwise the wait limit.
        if (outcome.succeeded())
            result.result = strings[Msg::SiteUpdated];
        else if (outcome.failedStep)
            result.details.push_back(outcome.failure);
        else if (outcome.exitCode)
            result.details.push_back(strings[Msg::UpdateFailed] +
                                     std::to_string(*outcome.exitCode));
        else
            result.details.push_back(strings[Msg::UpdateWaitLimit]);
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace telvan

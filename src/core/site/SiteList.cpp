/*
 * Reads every configuration folder of PROJECTS into a Site, finds the problems across entries, and
 * pings the devices. readSite collects the folders holding a configuration and reads each with
 * readEntry on a pool of threads sharing an atomic index. It then sorts the entries by natural
 * name order and flags network, broadcast and duplicate addresses, adding one error to each entry
 * a problem names. readEntry takes the address and mask from the built settings when the
 * configuration builds, and otherwise from the plain fields of its files; it also compares the bin
 * images with freshly encoded ones. pingEntries runs one asynchronous task per entry and collects
 * the answers in the entries' order.
 */
#include "site/SiteList.h"

#include "analysis/ProjectCheck.h"
#include "base/Clock.h"
#include "base/FileIo.h"
#include "base/IpAddress.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "files/ProjectFiles.h"
#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "image/ImagePairWriter.h"
#include "model/Configuration.h"
#include "system/IcmpEchoClient.h"
#include "system/SendPing.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace telvan {

namespace fs = std::filesystem;

namespace {

// Gives nothing when the text does not split into four fields or the fields are not a valid
// address.
std::optional<std::uint32_t> dottedValue(const std::string& dotted)
{
    std::array<std::string, 4> parts;
    return Split_IP_Address(dotted, parts) ? addressValue(parts) : std::nullopt;
}

// "10.20.30.40" when each of the four fields is a number from 0 to 255; empty otherwise.
std::string plainAddress(const std::array<std::string, 4>& fields)
{
    return addressValue(fields) ? composeIpAddress(fields) : std::string();
}

// Missing when either bank file cannot be read; Stale when the files exist but the configuration
// does not build; otherwise both banks are compared byte for byte.
ImagesState imagesState(const fs::path& folder, const Configuration& configuration)
{
    const FileBytes bank1 = readRegularFile(folder / kBinFolder / kBank1FileName);
    const FileBytes bank2 = readRegularFile(folder / kBinFolder / kBank2FileName);
    if (!bank1 || !bank2)
        return ImagesState::Missing;
    // Sizes are compared first, so std::equal never reads past `bytes`; each char is taken as an
    // unsigned byte before comparing.
    const auto same = [](const std::string& bytes, const std::vector<std::uint8_t>& built) {
        return bytes.size() == built.size() &&
               std::equal(built.begin(), built.end(), bytes.begin(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    };
    if (!configuration.built())
        return ImagesState::Stale;
    const DeviceImages images = encodeImages(configuration);
    return same(bank1.bytes, images.bank1) && same(bank2.bytes, images.bank2) ? ImagesState::Current
                                                                              : ImagesState::Stale;
}

} // namespace

const char* imagesStateName(ImagesState state)
{
    switch (state) {
    case ImagesState::Missing:
        return "missing";
    case ImagesState::Current:
        return "current";
    case ImagesState::Stale:
        return "stale";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

const char* siteProblemCode(SiteProblem::Kind kind)
{
    switch (kind) {
    case SiteProblem::Kind::DuplicateAddress:
        return "duplicate_address";
    case SiteProblem::Kind::NetworkAddress:
        return "network_address";
    case SiteProblem::Kind::BroadcastAddress:
        return "broadcast_address";
    }
    return "";
}

std::string siteProblemText(const SiteProblem& problem, const std::string& separator,
                            const LangStrings& strings)
{
    std::string names;
    // Example: names {"Foyer", "Stage"} with separator " and " give "Foyer and Stage".
    for (const std::string& name : problem.names)
        names += (names.empty() ? "" : separator) + name;
    // Any kind other than DuplicateAddress and NetworkAddress is worded as a broadcast address.
    const Msg message = problem.kind == SiteProblem::Kind::DuplicateAddress ? Msg::SiteDuplicate
                        : problem.kind == SiteProblem::Kind::NetworkAddress
                            ? Msg::SiteNetworkAddress
                            : Msg::SiteBroadcastAddress;
    return withValues(strings[message], {names, problem.address});
}

namespace {

SiteEntry readEntry(const fs::path& folder, const LangStrings& strings)
{
    const LoadedConfiguration loaded = loadConfiguration(folder);
    const Configuration& configuration = loaded.configuration;
    SiteEntry entry;
    entry.name = pathToUtf8(folder.filename());
    entry.folder = folder;
    if (configuration.built()) {
        entry.address = dottedAddress(configuration.settings.ip);
        entry.mask = dottedAddress(configuration.settings.mask);
        entry.dmxOutput = configuration.settings.dmxOutput;
        entry.channels = configuration.settings.dmxChannels();
    } else {
        // No image says it: what the files say, where they say it plainly.
        const CommParameters& parameters = configuration.parameters;
        // plainAddress gives empty when any field is outside 0 to 255, and an empty address leaves
        // the entry out of the address checks, and unpinged.
        entry.address = plainAddress(parameters.ip);
        entry.mask = plainAddress(parameters.mask);
        entry.dmxOutput = parameters.dmxDirection != 0;
        // Trimmed text that is not a number gives 0, and a negative count is raised to 0.
        entry.channels = std::max(0, parseIntegerOr(trimView(parameters.dmxChannels), 0));
    }
    entry.readRules =
        static_cast<int>(rulesOf(configuration.tables.read, AccessTableKind::Read).size());
    entry.writeRules =
        static_cast<int>(rulesOf(configuration.tables.write, AccessTableKind::Write).size());
    // These counts are only the configuration's own; readSite adds the site's problems later.
    const ProjectCheck check = checkConfiguration(loaded);
    for (const Problem& problem : check.problems) {
        entry.errors += problem.severity == Severity::Error ? 1 : 0;
        entry.warnings += problem.severity == Severity::Warning ? 1 : 0;
    }
    entry.images = imagesState(folder, configuration);
    const std::vector<ArchiveEntry> archive = listArchive(folder);
    // Takes the first undamaged archive record, in listArchive's order, whose device address
    // equals the entry's.
    for (const ArchiveEntry& recorded : archive)
        if (!recorded.damaged() && recorded.manifest.deviceAddress == entry.address) {
            entry.lastUpdate = recorded;
            break;
        }
    // changedSinceUpdate stays empty when there is no earlier update or changesSince gives
    // nothing; it is true when any change line exists.
    if (const std::optional<ArchiveEntry> sent = lastEntryFor(archive, entry.address))
        if (const std::optional<EntryChanges> changes = changesSince(*sent, folder, strings)) {
            entry.changedSinceUpdate = !changes->lines.empty();
            entry.changesSummary = changes->summary;
        }
    return entry;
}

} // namespace

Site readSite(const fs::path& projectsDir, const LangStrings& strings,
              const std::function<void(std::size_t done, std::size_t total)>& progress)
{
    std::vector<fs::path> folders;
    std::error_code error;
    // Listing stops at the first error; an entry whose kind cannot be read counts as no folder.
    for (fs::directory_iterator item(projectsDir, error), end; !error && item != end;
         item.increment(error)) {
        std::error_code kindError;
        if (item->is_directory(kindError) && holdsConfiguration(item->path()))
            folders.push_back(item->path());
    }
    // Each configuration is read on its own, so they are read on every core.
    Site site;
    // Entries are sized beforehand so each thread writes only its own slot, by index; `next++`
    // hands out each index exactly once.
    site.entries.resize(folders.size());
    std::atomic<std::size_t> next = 0;
    std::size_t done = 0;
    std::mutex progressMutex;
    const auto readSome = [&] {
        for (std::size_t index = next++; index < folders.size(); index = next++) {
            site.entries[index] = readEntry(folders[index], strings);
            if (progress) {
                // The mutex makes progress calls one at a time, and `done` rises by one each call,
                // from 1 up to the total.
                const std::lock_guard lock(progressMutex);
                progress(++done, folders.size());
            }
        }
    };
    {
        // hardware_concurrency may give 0, hence the max with 1. Example: 3 folders on 8 cores
        // give 3 threads, two workers plus this one; 0 folders give no workers.
        const std::size_t threads = std::min<std::size_t>(
            folders.size(), std::max(1U, std::thread::hardware_concurrency()));
        // This thread reads too.
        std::vector<std::jthread> workers(threads > 0 ? threads - 1 : 0);
        for (std::jthread& worker : workers)
            worker = std::jthread(readSome);
        // The jthreads join at the closing brace, so every entry is read before sorting.
        readSome();
    }
    // Sorting after reading keeps the order independent of which thread finished first; the
    // indexes below refer to this order.
    std::sort(site.entries.begin(), site.entries.end(),
              [](const SiteEntry& a, const SiteEntry& b) { return naturalLess(a.name, b.name); });

    // The ordered map makes duplicate problems come out in the order of their address text.
    std::map<std::string, std::vector<std::size_t>> byAddress;
    for (std::size_t index = 0; index < site.entries.size(); ++index) {
        SiteEntry& entry = site.entries[index];
        if (entry.address.empty())
            continue;
        byAddress[entry.address].push_back(index);
        const std::optional<std::uint32_t> address = dottedValue(entry.address);
        const std::optional<std::uint32_t> mask = dottedValue(entry.mask);
        if (!address || !mask || *mask == 0xFFFFFFFF || *mask == 0xFFFFFFFE)
            continue;
        if ((*address & ~*mask) == 0 || (*address | *mask) == 0xFFFFFFFF) {
            site.problems.push_back({(*address & ~*mask) == 0 ? SiteProblem::Kind::NetworkAddress
                                                              : SiteProblem::Kind::BroadcastAddress,
                                     entry.address,
                                     {entry.name}});
            ++entry.errors;
        }
    }
    for (const auto& [address, indexes] : byAddress) {
        // Only an address held by two or more entries is a problem; each of them gets one more
        // error, and names follow the sorted order.
        if (indexes.size() < 2)
            continue;
        SiteProblem duplicate{SiteProblem::Kind::DuplicateAddress, address, {}};
        for (const std::size_t index : indexes) {
            duplicate.names.push_back(site.entries[index].name);
            ++site.entries[index].errors;
        }
        site.problems.push_back(std::move(duplicate));
    }
    return site;
}

std::vector<bool>
pingEntries(const std::vector<SiteEntry>& entries,
            const std::function<void(std::size_t index, bool reachable)>& answered)
{
    std::vector<std::future<bool>> answers;
    for (std::size_t index = 0; index < entries.size(); ++index)
        answers.push_back(
            std::async(std::launch::async, [&answered, index, address = entries[index].address] {
                bool reachable = false;
                if (!address.empty()) {
                    SocketIcmpEchoClient echo;
                    SystemClock clock;
                    reachable = Send_Ping(address, echo, clock, {}).reachable;
                }
                if (answered)
                    answered(index, reachable);
                return reachable;
            }));
    std::vector<bool> reachable;
    // get() waits in the entries' order, so the result order does not depend on which device
    // answers first.
    for (std::future<bool>& answer : answers)
        reachable.push_back(answer.get());
    return reachable;
}

} // namespace telvan

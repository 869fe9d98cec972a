#pragma once
// Every configuration of a PROJECTS folder at once, as a site of converters: what each device
// runs, whether its images are built and current, whether it changed since the update last sent
// to its address, and the problems across the site (two configurations with one address, an
// address that is its subnet's network or broadcast address).
#include "update/UpdateArchive.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

enum class ImagesState {
    Missing, // bin/bank1.bin or bin/bank2.bin is not there
    Current, // the images are what the project files build now
    Stale    // the images differ from what the project files build now
};

// "missing", "current", "stale".
const char* imagesStateName(ImagesState state);

struct SiteEntry
{
    std::string name;
    std::filesystem::path folder;
    std::string address; // the device's, as its images carry it (its files, when none is built)
    std::string mask;
    bool dmxOutput = true;
    int channels = 0;
    int readRules = 0; // rules each table would compile
    int writeRules = 0;
    int errors = 0; // of the configuration's checks, the site's problems included
    int warnings = 0;
    ImagesState images = ImagesState::Missing;
    // Against the last update to this address that ended well; nothing when none did.
    std::optional<bool> changedSinceUpdate;
    // What changed since then, in the history view's words ("Changes since ...: ..."); empty
    // when it was never sent.
    std::string changesSummary;
    // The newest update recorded for this address, whatever its result.
    std::optional<ArchiveEntry> lastUpdate;
};

struct SiteProblem
{
    enum class Kind { DuplicateAddress, NetworkAddress, BroadcastAddress };
    Kind kind = Kind::DuplicateAddress;
    std::string address;
    std::vector<std::string> names; // the configurations it concerns
};

// "duplicate_address", "network_address", "broadcast_address".
const char* siteProblemCode(SiteProblem::Kind kind);

// "Foyer and Stage: the same device address 192.168.2.205", the names joined by `separator`.
std::string siteProblemText(const SiteProblem& problem, const std::string& separator,
                            const LangStrings& strings);

struct Site
{
    std::vector<SiteEntry> entries; // by name
    std::vector<SiteProblem> problems;
};

// The configurations of `projectsDir` (its folders that hold a configuration), each read, summed
// up and let go; `progress` (when given) hears how many of how many are read, from any thread
// but one at a time. A configuration whose images cannot be built keeps what its files say
// (address, mask, DMX direction and channels) and stays in the site's checks.
Site readSite(const std::filesystem::path& projectsDir, const LangStrings& strings,
              const std::function<void(std::size_t done, std::size_t total)>& progress = {});

// Whether each entry's device answers a ping, in the entries' order; all pinged at once, each
// with a socket of its own. An entry without an address does not answer.
// `answered` (when given) hears each answer as it comes, from the thread that pinged it.
std::vector<bool>
pingEntries(const std::vector<SiteEntry>& entries,
            const std::function<void(std::size_t index, bool reachable)>& answered = {});

} // namespace telvan

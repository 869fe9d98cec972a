#pragma once
// What a technician does to several configurations of a site at once: check them, build their
// images, and update their devices one after the other, each with a result of its own.
#include "device/UpdateDevice.h"
#include "site/SiteList.h"
#include "update/JobFile.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace telvan {

struct SiteActionResult
{
    std::string name;
    std::string address;
    bool succeeded = false;
    // "updated", "2 errors, 1 warnings", "built: 12 rules".
    std::string result;
    // One line each: the problems found, why it failed.
    std::vector<std::string> details;
    // What the updater wrote to its standard error, for an update.
    std::string updaterOutput;
};

// The configuration's checks, with the site's problems that name it.
SiteActionResult checkSiteEntry(const SiteEntry& entry, const Site& site,
                                const LangStrings& strings);

// Writes the configuration's images, as Build does; refused while another program holds it.
SiteActionResult buildSiteEntry(const SiteEntry& entry, const LangStrings& strings);

// Writes `address` (dotted, as typed) as the device address of the configuration in `folder`,
// through the communication parameters' own writer, the rest of ParGen.xml kept. Refused, with
// the words said, when the device would take the address otherwise than typed (as the
// communication editor refuses it), when the file cannot be read or written, and while another
// program holds the configuration. Empty when written.
std::optional<std::string> setDeviceAddress(const std::filesystem::path& folder,
                                            const std::string& address, const LangStrings& strings);

// "Foyer (10.20.30.40): Baudrate 9600 -> 115200", what an update would change on the device as
// the site read it, for the question asked before several are updated.
std::string updateQuestionLine(const SiteEntry& entry, const LangStrings& strings);

// Why `entry` will not be sent, as far as the site tells before anything is read again: an
// address it shares or that is its subnet's own, errors of its configuration, no address. Empty
// when it will be sent.
std::vector<std::string> reasonsNotSent(const SiteEntry& entry, const Site& site,
                                        const LangStrings& strings);

// What every update of the batch shares; each device is sent to the address its images carry.
struct SiteUpdateSetup
{
    std::filesystem::path appDir;
    std::filesystem::path masterDir;
    std::filesystem::path updater;
    int option = kConfigurationOnly; // an UpdateOption
    std::string optionName;
};

// Updates the devices of `entries` in turn. One that fails, or that a problem of the site names
// (two configurations with one address), does not stop the others. `stop` is looked at between
// devices: the update under way ends as it would, the devices after it are not sent; `endWait`
// also ends the wait for the updater under way (it keeps running). `onEvent` gets each step with
// the index of its entry, on the calling thread.
std::vector<SiteActionResult>
updateInTurn(const std::vector<SiteEntry>& entries, const Site& site, const SiteUpdateSetup& setup,
             UpdateServices services, const LangStrings& strings,
             const std::function<void(std::size_t index, const UpdateEvent& event)>& onEvent,
             std::stop_token stop = {}, std::stop_token endWait = {});

} // namespace telvan

/*
 * Lists the profiles of the shipped and user folders, finds one by name, loads its file into a
 * SlaveProfile, and saves a user's profile. Every lookup goes through listProfiles. It scans the
 * shipped folder before the user one, so a shipped profile decides what a shared name means. Both
 * loadProfile overloads and saveProfile build on findProfile.
 */
#include "profile/ProfileLibrary.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/Text.h"

#include <algorithm>

namespace telvan {

namespace fs = std::filesystem;

namespace {

// An empty path adds nothing. A folder that cannot be opened, or an error partway through, ends
// the scan quietly with the entries found so far.
void addProfilesOf(const fs::path& folder, bool shipped, std::vector<ProfileEntry>& entries)
{
    if (folder.empty())
        return;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        if (file.extension() != kProfileExtension || !isRegularFile(file))
            continue;
        const std::string name = pathToUtf8(file.stem());
        // The first entry of a name is kept. Because the shipped folder is scanned first, a user's
        // file with a shipped name is dropped.
        const bool taken =
            std::any_of(entries.begin(), entries.end(),
                        [&](const ProfileEntry& entry) { return entry.name == name; });
        if (!taken)
            entries.push_back({name, file, shipped});
    }
}

} // namespace

std::vector<ProfileEntry> listProfiles(const ProfileFolders& folders)
{
    std::vector<ProfileEntry> entries;
    addProfilesOf(folders.shipped, true, entries);
    addProfilesOf(folders.user, false, entries);
    // Sorting happens after both folders are in, so the order does not depend on which folder an
    // entry came from.
    std::sort(entries.begin(), entries.end(), [](const ProfileEntry& a, const ProfileEntry& b) {
        return naturalLess(a.name, b.name);
    });
    return entries;
}

std::optional<ProfileEntry> findProfile(const ProfileFolders& folders, std::string_view name)
{
    // The folders are scanned again on each call. The name must match exactly, letter case
    // included.
    for (ProfileEntry& entry : listProfiles(folders))
        if (entry.name == name)
            return std::move(entry);
    return std::nullopt;
}

ProfileLoad loadProfile(const ProfileFolders& folders, std::string_view name, AccessTableKind kind)
{
    const std::optional<ProfileEntry> entry = findProfile(folders, name);
    if (!entry)
        return {.entry = {},
                .profile = {},
                .failure = Problem{.message = Msg::ProfileNotFound, .value = std::string(name)}};
    return loadProfile(*entry, kind);
}

ProfileLoad loadProfile(const ProfileEntry& entry, AccessTableKind kind)
{
    ProfileLoad load{.entry = entry, .profile = {}, .failure = {}};
    // One byte more than the limit is asked for, so a file above the limit shows up by its size.
    const FileBytes bytes = readRegularFile(entry.file, kMaxProfileBytes + 1);
    if (!bytes) {
        load.failure = Problem{.message = Msg::FileCannotBeRead,
                               .file = pathToUtf8(entry.file),
                               .value = bytes.reason};
        return load;
    }
    if (bytes.bytes.size() > kMaxProfileBytes) {
        load.failure = Problem{.message = Msg::ProfileTooLarge,
                               .file = pathToUtf8(entry.file),
                               .value = std::to_string(kMaxProfileBytes / 1024) + " KiB"};
        return load;
    }
    // The profile is kept in the result even when its rows failed. The rows' problem is reported
    // with the file's path added.
    load.profile = readSlaveProfile(bytes.bytes, kind);
    if (load.profile.rows.failure) {
        Problem failure = *load.profile.rows.failure;
        failure.file = pathToUtf8(entry.file);
        load.failure = std::move(failure);
    }
    return load;
}

std::optional<Problem> saveProfile(const ProfileFolders& folders, std::string_view name,
                                   std::string_view document, bool replace)
{
    // Refuses blank names and names with leading or trailing blanks: " Pump" is refused even
    // though "Pump" would pass.
    if (trimView(name).empty() || trimView(name) != name || !isSafeEntryName(name))
        return Problem{.message = Msg::ProfileNameInvalid, .value = std::string(name)};
    if (const std::optional<ProfileEntry> existing = findProfile(folders, name)) {
        // A shipped profile's name is refused even with `replace`. Only a user's own profile can
        // be overwritten.
        if (existing->shipped)
            return Problem{.message = Msg::ProfileNameShipped, .value = std::string(name)};
        if (!replace)
            return Problem{.message = Msg::ProfileExists, .value = std::string(name)};
    }
    std::error_code error;
    // An error here is not reported directly. A folder that could not be made makes the checks or
    // the write below fail.
    fs::create_directories(folders.user, error);
    const fs::path file = folders.user / pathFromUtf8(std::string(name) + kProfileExtension);
    // A non-empty reason means the path must not be written.
    if (const std::string refused = notAnOutputFile(file); !refused.empty())
        return Problem{
            .message = Msg::ProfileNotWritten, .file = pathToUtf8(file), .value = refused};
    if (const SaveResult saved = writeFileAtomically(file, document); !saved)
        return Problem{
            .message = Msg::ProfileNotWritten, .file = pathToUtf8(file), .value = saved.failure};
    return std::nullopt;
}

} // namespace telvan

#pragma once
// The record of every device update: each time images go to the updater, a copy of the three
// project files, the two images and the job file, with a manifest, in
// history/YYYYMMDD-HHMMSS/ inside the configuration folder.
#include "lang/Problem.h"
#include "lang/TextTable.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kHistoryFolder = "history";
inline constexpr const char* kManifestFileName = "manifest.json";

struct UpdateManifest
{
    std::string timeUtc = {};   // "2026-12-12T20:38:35Z"
    std::string timeLocal = {}; // "2026-12-12 21:38:35 +0100"
    std::string deviceAddress = {};
    std::string updateOption = {}; // as the update dialog names it
    bool readBack = false;
    std::string programVersion = {};
    // The parameter block's checksum; a manifest edited by hand may hold a wider number.
    std::uint64_t checksum = 0;
    std::string bank1Sha256 = {};
    std::string bank2Sha256 = {};
    // Set when the updater has ended and said how.
    std::optional<std::int64_t> updaterExitCode = {};
};

struct ArchiveEntry
{
    std::filesystem::path folder;
    UpdateManifest manifest;
    // What is wrong with a manifest that cannot be read whole (the fields that could be read
    // are kept); none when it is sound. A damaged entry is listed but never compared with.
    std::optional<Problem> damage = {};

    bool damaged() const { return damage.has_value(); }
};

struct ArchiveWrite
{
    std::optional<ArchiveEntry> entry;
    // Why it could not be written, naming the file.
    std::string failure;
};

// Copies the project files, bin/bank1.bin, bin/bank2.bin and `jobFile` of `projectDir` into a
// new entry and writes its manifest. `manifest` gives the address, option, read back and
// version; the times, checksum and digests are filled in here, from the very bytes copied (each
// file is read once). A second entry in the same second gets the suffix "-2", "-3"... Entries
// that an interrupted update left without a manifest are removed first. The caller holds the
// configuration's lock, so that nothing rebuilds the images meanwhile.
ArchiveWrite archiveUpdate(const std::filesystem::path& projectDir,
                           const std::filesystem::path& jobFile, UpdateManifest manifest,
                           std::chrono::system_clock::time_point now);

// The history folder of `projectDir` when it is a link, not a folder, or resolves outside
// `projectDir`: nothing may be written or removed there. Nothing when it is sound or absent.
std::optional<std::filesystem::path> historyOutsideFolder(const std::filesystem::path& projectDir);
// The same for any record folder of the configuration (history, evidence).
std::optional<std::filesystem::path> recordFolderOutside(const std::filesystem::path& projectDir,
                                                         const char* name);

// `time` by strftime's `format`, in UTC or the local time.
std::string formatTime(std::time_t time, bool utc, const char* format);

// Rewrites the entry's manifest with the updater's exit code; false when it could not.
bool recordUpdaterExit(ArchiveEntry& entry, int exitCode);

// The entries of `projectDir`, newest first (an entry whose time cannot be read last); folders
// without a manifest are left out, damaged manifests listed as such. Never throws.
std::vector<ArchiveEntry> listArchive(const std::filesystem::path& projectDir);

// The newest sound entry sent to `deviceAddress` whose updater ended with exit code 0: what the
// device holds as far as anyone knows. A failed or unfinished update is no baseline.
std::optional<ArchiveEntry> lastEntryFor(const std::filesystem::path& projectDir,
                                         const std::string& deviceAddress);
// The same among the entries of an archive already listed.
std::optional<ArchiveEntry> lastEntryFor(const std::vector<ArchiveEntry>& archive,
                                         const std::string& deviceAddress);

// What an update of the configuration in `projectDir` changes against what `entry` sent, as
// the update dialog and the history say it: "Since the update of TIME: summary" and a line a
// difference. The configuration's images are built afresh from its project files (or taken from
// its bin when the files cannot be built). Nothing when the entry's images cannot be read.
struct EntryChanges
{
    std::string summary;
    std::vector<std::string> lines;
};
std::optional<EntryChanges> changesSince(const ArchiveEntry& entry,
                                         const std::filesystem::path& projectDir,
                                         const LangStrings& strings);

// The manifest as manifest.json holds it.
nlohmann::ordered_json manifestJson(const UpdateManifest& manifest);

// The SHA-256 of `bytes`, as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The same of an image's bytes.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace telvan

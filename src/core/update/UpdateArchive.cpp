/*
 * Keeps the record of device updates. archiveUpdate reads the two images and the other project
 * files once each, digests those same bytes and clears out entry folders that have no manifest. It
 * then makes a time-stamped folder, copies the files and writes the manifest last, so only a
 * complete entry has one. recordUpdaterExit rewrites that manifest once the updater ends.
 * listArchive reads manifests back without throwing, lastEntryFor picks the baseline for an
 * address, and changesSince compares that baseline with the configuration as it is now. The
 * digest, time and folder-check helpers are shared with other record folders.
 */
#include "update/UpdateArchive.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "image/ImageInspector.h"
#include "image/ImagePairWriter.h"
#include "lang/MessageId.h"
#include "update/DeviceChanges.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace telvan {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// ordered_json keeps the keys in this order, and an unset exit code is written as null.
Json manifestJson(const UpdateManifest& manifest)
{
    Json json = {{"time_utc", manifest.timeUtc},
                 {"time_local", manifest.timeLocal},
                 {"device_address", manifest.deviceAddress},
                 {"update_option", manifest.updateOption},
                 {"read_back", manifest.readBack},
                 {"program_version", manifest.programVersion},
                 {"checksum", manifest.checksum},
                 {"bank1_sha256", manifest.bank1Sha256},
                 {"bank2_sha256", manifest.bank2Sha256}};
    json["updater_exit_code"] =
        manifest.updaterExitCode ? Json(*manifest.updaterExitCode) : Json(nullptr);
    return json;
}

namespace {

// Reads what it can of a manifest; `damage` says what it could not. Never throws.
UpdateManifest manifestFrom(const std::string& text, std::optional<Problem>& damage)
{
    // A key that is absent keeps its default and is not damage; only a key of the wrong type is.
    // Parsing with exceptions off yields a discarded value, which is not an object.
    UpdateManifest manifest;
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) {
        damage = Problem{.message = Msg::ManifestNotObject, .file = kManifestFileName};
        return manifest;
    }
    // Only the first wrong field is reported; later ones are read past.
    const auto wrongType = [&](const char* key, Msg expected) {
        if (!damage)
            damage = Problem{.message = expected, .file = kManifestFileName, .value = key};
    };
    const auto text_ = [&](const char* key) {
        const auto found = json.find(key);
        if (found == json.end())
            return std::string();
        if (!found->is_string()) {
            wrongType(key, Msg::ManifestFieldNotText);
            return std::string();
        }
        return found->get<std::string>();
    };
    manifest.timeUtc = text_("time_utc");
    manifest.timeLocal = text_("time_local");
    manifest.deviceAddress = text_("device_address");
    manifest.updateOption = text_("update_option");
    manifest.programVersion = text_("program_version");
    manifest.bank1Sha256 = text_("bank1_sha256");
    manifest.bank2Sha256 = text_("bank2_sha256");
    if (const auto found = json.find("read_back"); found != json.end()) {
        if (found->is_boolean())
            manifest.readBack = found->get<bool>();
        else
            wrongType("read_back", Msg::ManifestFieldNotTrueFalse);
    }
    if (const auto found = json.find("checksum"); found != json.end()) {
        if (found->is_number_unsigned())
            manifest.checksum = found->get<std::uint64_t>();
        else
            wrongType("checksum", Msg::ManifestFieldNotCount);
    }
    // 4294967295 is accepted, while 4294967296 and -1 fail as not an exit code. 1.5 and "3" fail
    // as not whole, since they are not integers.
    if (const auto found = json.find("updater_exit_code");
        found != json.end() && !found->is_null()) {
        // An exit code is what the system gives a program: POSIX's 0 to 255, Windows' 32 bits.
        if (found->is_number_unsigned() && found->get<std::uint64_t>() <= 0xFFFFFFFFu)
            manifest.updaterExitCode = static_cast<std::int64_t>(found->get<std::uint64_t>());
        else if (found->is_number_integer() && !found->is_number_unsigned() &&
                 found->get<std::int64_t>() >= 0)
            manifest.updaterExitCode = found->get<std::int64_t>();
        else
            wrongType("updater_exit_code", found->is_number_integer()
                                               ? Msg::ManifestFieldNotExitCode
                                               : Msg::ManifestFieldNotWhole);
    }
    return manifest;
}

// A time as the archive writes it ("2026-12-12T20:38:35Z"), which sorts as text.
bool isArchiveTime(const std::string& time)
{
    // A 'd' position takes any digit and every other position must match exactly, so
    // "2026-12-12T20:38:35Z" passes and "2026-12-12 20:38:35Z" does not.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (time.size() != kShape.size())
        return false;
    for (std::size_t index = 0; index < kShape.size(); ++index) {
        const bool digit = time[index] >= '0' && time[index] <= '9';
        if (kShape[index] == 'd' ? !digit : time[index] != kShape[index])
            return false;
    }
    return true;
}

// A folder name the archive gives an entry: YYYYMMDD-HHMMSS, perhaps with "-N".
bool isEntryFolderName(const std::string& name)
{
    // "20261212-203835" and "20261212-203835-2" pass. "20261212-203835-" fails because it is 16
    // characters, "202612121-03835" fails because position 8 is not '-', and "20261212-203835--2"
    // fails because position 16 is not a digit.
    if (name.size() < 15 || name[8] != '-')
        return false;
    for (std::size_t index = 0; index < name.size(); ++index)
        if (index != 8 && !(index == 15 && name[index] == '-') &&
            !(name[index] >= '0' && name[index] <= '9'))
            return false;
    return name.size() == 15 || (name.size() > 16 && name[15] == '-');
}

// Entries that an update stopped before their manifest was written.
void removeUnfinishedEntries(const fs::path& history)
{
    // Errors are swallowed, so a history folder that cannot be read is left as it is.
    std::error_code error;
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator item(history, error), end; !error && item != end;
         item.increment(error)) {
        std::error_code ignored;
        // Links and folders not named like entries are never removed. The manifest is tested with
        // symlink_status, so even a dangling link there keeps the entry.
        if (item->is_directory(ignored) && !item->is_symlink(ignored) &&
            isEntryFolderName(pathToUtf8(item->path().filename())) &&
            !fs::exists(fs::symlink_status(item->path() / kManifestFileName, ignored)))
            unfinished.push_back(item->path());
    }
    // The folders are removed only after the scan, so the directory is not changed while it is
    // being iterated.
    for (const fs::path& folder : unfinished)
        fs::remove_all(folder, error);
}

SaveResult writeManifest(const ArchiveEntry& entry)
{
    return writeFileAtomically(entry.folder / kManifestFileName,
                               manifestJson(entry.manifest).dump(2) + "\n");
}

} // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    return sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Two hex digits per digest byte, high nibble first, give 64 characters for SHA-256.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string formatTime(std::time_t time, bool utc, const char* format)
{
    std::tm parts{};
    if (utc)
        gmtime_r(&time, &parts);
    else
        localtime_r(&time, &parts);
    // The result is limited to 63 characters.
    char text[64] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// An absent folder, or one whose status cannot be read, gives nothing. A link or a file gives the
// path, since symlink_status does not follow links. A real folder passes only when its canonical
// path equals the canonical project folder plus `name`, so a project reached through a link still
// passes. A canonicalisation error gives the path.
std::optional<fs::path> recordFolderOutside(const fs::path& projectDir, const char* name)
{
    const fs::path history = projectDir / name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(history, error);
    if (error || status.type() == fs::file_type::not_found)
        return std::nullopt;
    if (status.type() != fs::file_type::directory)
        return history;
    const fs::path folder = fs::canonical(projectDir, error);
    const fs::path resolved = fs::canonical(history, error);
    if (error || resolved != folder / name)
        return history;
    return std::nullopt;
}

std::optional<fs::path> historyOutsideFolder(const fs::path& projectDir)
{
    return recordFolderOutside(projectDir, kHistoryFolder);
}

ArchiveWrite archiveUpdate(const fs::path& projectDir, const fs::path& jobFile,
                           UpdateManifest manifest, std::chrono::system_clock::time_point now)
{
    // The refusal comes before anything is read or created.
    if (const std::optional<fs::path> outside = historyOutsideFolder(projectDir))
        return {std::nullopt, pathToUtf8(*outside) + ": not a folder of the configuration"};
    // The two manifest times and the folder stamp all come from this one whole-second value, so
    // they agree.
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    manifest.timeUtc = formatTime(time, true, "%Y-%m-%dT%H:%M:%SZ");
    manifest.timeLocal = formatTime(time, false, "%Y-%m-%d %H:%M:%S %z");

    // Each file is read once: what is digested is what is copied.
    const fs::path bin = projectDir / kBinFolder;
    const FileBytes bank1 = readRegularFile(bin / kBank1FileName);
    const FileBytes bank2 = readRegularFile(bin / kBank2FileName);
    // Either image failing to read ends the archive with nothing created; an empty reason is
    // reported as "No such file".
    for (const auto& [read, name] : {std::pair{&bank1, kBank1FileName}, {&bank2, kBank2FileName}})
        if (!*read)
            return {std::nullopt, pathToUtf8(bin / name) + ": " +
                                      (read->reason.empty() ? "No such file" : read->reason)};
    manifest.bank1Sha256 = sha256Hex(bank1.bytes);
    manifest.bank2Sha256 = sha256Hex(bank2.bytes);
    // Only a bank1 of at least 2048 bytes is inspected; a shorter one leaves the checksum at 0.
    if (bank1.bytes.size() >= 2048)
        manifest.checksum = inspectBank1({reinterpret_cast<const std::uint8_t*>(bank1.bytes.data()),
                                          bank1.bytes.size()})
                                .storedChecksum;
    const std::array<fs::path, 4> otherFiles = {projectDir / kParGenFileName,
                                                projectDir / kDmxDefaultsFileName,
                                                projectDir / kModbusAccessFileName, jobFile};
    std::array<FileBytes, 4> others;
    std::vector<std::pair<fs::path, const FileBytes*>> copies;
    for (std::size_t index = 0; index < otherFiles.size(); ++index) {
        others[index] = readRegularFile(otherFiles[index]);
        // Any read failure other than a missing file ends the archive before the history folder is
        // touched.
        if (others[index].status == ReadStatus::Missing)
            continue; // a project file that was never saved is not part of the record
        if (!others[index])
            return {std::nullopt, pathToUtf8(otherFiles[index]) + ": " + others[index].reason};
        copies.emplace_back(otherFiles[index].filename(), &others[index]);
    }
    // The banks are copied flat into the entry folder, beside the other files, not under a bin
    // folder.
    copies.emplace_back(kBank1FileName, &bank1);
    copies.emplace_back(kBank2FileName, &bank2);

    const fs::path history = projectDir / kHistoryFolder;
    // The cleanup runs before this entry's folder exists, so it removes only what earlier updates
    // left unfinished.
    removeUnfinishedEntries(history);
    const std::string stamp = formatTime(time, false, "%Y%m%d-%H%M%S");
    fs::path folder = history / stamp;
    std::error_code error;
    fs::create_directories(history, error);
    // When 20261212-203835 is taken, 20261212-203835-2 is tried, then -3, and so on. A dangling
    // link also counts as taken. A failure of create_directories shows up here as a failed
    // create_directory.
    for (int suffix = 2; fs::exists(fs::symlink_status(folder, error)); ++suffix)
        folder = history / (stamp + "-" + std::to_string(suffix));
    if (!fs::create_directory(folder, error))
        return {std::nullopt, pathToUtf8(folder) + ": " + error.message()};

    ArchiveEntry entry{folder, manifest};
    // The files are written before the manifest. A failure part way leaves a folder without a
    // manifest, which listArchive skips and the next archiveUpdate removes.
    for (const auto& [name, read] : copies)
        if (const SaveResult saved = writeFileAtomically(folder / name, read->bytes); !saved)
            return {std::nullopt, pathToUtf8(folder / name) + ": " + saved.failure};
    if (const SaveResult saved = writeManifest(entry); !saved)
        return {std::nullopt, pathToUtf8(folder / kManifestFileName) + ": " + saved.failure};
    return {entry, {}};
}

bool recordUpdaterExit(ArchiveEntry& entry, int exitCode)
{
    // The in-memory manifest keeps the exit code even when the rewrite fails.
    entry.manifest.updaterExitCode = exitCode;
    return static_cast<bool>(writeManifest(entry));
}

std::vector<ArchiveEntry> listArchive(const fs::path& projectDir)
{
    std::vector<ArchiveEntry> entries;
    std::error_code error;
    for (fs::directory_iterator item(projectDir / kHistoryFolder, error), end;
         !error && item != end; item.increment(error)) {
        // Manifests are read only up to 1 << 20 bytes. An item with no manifest, including any
        // non-folder, is left out.
        const FileBytes read = readRegularFile(item->path() / kManifestFileName, 1 << 20);
        if (read.status == ReadStatus::Missing)
            continue;
        ArchiveEntry entry{item->path(), {}, {}};
        if (read)
            entry.manifest = manifestFrom(read.bytes, entry.damage);
        else
            entry.damage = Problem{
                .message = Msg::FileCannotBeRead, .file = kManifestFileName, .value = read.reason};
        entries.push_back(std::move(entry));
    }
    // Readable times come first, newest first, which works because the fixed shape sorts as text.
    // A tie falls back to the folder name, descending, so "20261212-203835-2" comes before
    // "20261212-203835".
    std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        const bool aTimed = isArchiveTime(a.manifest.timeUtc);
        const bool bTimed = isArchiveTime(b.manifest.timeUtc);
        if (aTimed != bTimed)
            return aTimed;
        return a.manifest.timeUtc != b.manifest.timeUtc ? a.manifest.timeUtc > b.manifest.timeUtc
                                                        : a.folder.filename() > b.folder.filename();
    });
    return entries;
}

std::optional<EntryChanges> changesSince(const ArchiveEntry& entry, const fs::path& projectDir,
                                         const LangStrings& strings)
{
    std::optional<ImageSet> sent = readImageSet(entry.folder);
    if (!sent)
        return std::nullopt;
    // A fresh build is preferred; the bin images are the fallback and carry no rows.
    std::optional<ImagesWithRows> now = buildWithRows(projectDir);
    if (!now) {
        std::optional<ImageSet> built = readImageSet(projectDir / kBinFolder);
        if (!built)
            return std::nullopt;
        now = ImagesWithRows{std::move(*built), std::nullopt};
    }
    const DeviceChanges changes =
        describeDeviceChanges(withRowsFrom(entry.folder, std::move(*sent)), *now, strings);
    return EntryChanges{strings[Msg::ChangesSince] + entry.manifest.timeLocal + ": " +
                            changes.summary,
                        changes.lines};
}

std::optional<ArchiveEntry> lastEntryFor(const fs::path& projectDir,
                                         const std::string& deviceAddress)
{
    return lastEntryFor(listArchive(projectDir), deviceAddress);
}

std::optional<ArchiveEntry> lastEntryFor(const std::vector<ArchiveEntry>& archive,
                                         const std::string& deviceAddress)
{
    // The first match is the newest only when `archive` is in listArchive's order. An unset exit
    // code never equals 0, so an update whose end was not recorded is skipped.
    for (const ArchiveEntry& entry : archive)
        if (!entry.damaged() && entry.manifest.deviceAddress == deviceAddress &&
            entry.manifest.updaterExitCode == 0)
            return entry;
    return std::nullopt;
}

} // namespace telvan

#include "update/UpdateArchive.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "editors/DmxDefaultsFile.h"
#include "editors/ModbusAccessNames.h"
#include "editors/ParGenFile.h"
#include "image/ImageInspector.h"
#include "image/ImagePairWriter.h"
#include "lang/MessageId.h"

#include <openssl/evp.h>

#include <algorithm>
#include <ctime>

namespace telvan {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string formatTime(std::time_t time, bool utc, const char* format)
{
    std::tm parts{};
    if (utc)
        gmtime_r(&time, &parts);
    else
        localtime_r(&time, &parts);
    char text[64] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

} // namespace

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

std::optional<UpdateManifest> manifestFrom(const std::string& text)
{
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    UpdateManifest manifest;
    const auto text_ = [&](const char* key) {
        return json.contains(key) && json[key].is_string() ? json[key].get<std::string>()
                                                           : std::string();
    };
    manifest.timeUtc = text_("time_utc");
    manifest.timeLocal = text_("time_local");
    manifest.deviceAddress = text_("device_address");
    manifest.updateOption = text_("update_option");
    manifest.readBack = json.value("read_back", false);
    manifest.programVersion = text_("program_version");
    manifest.checksum = json.value("checksum", std::uint32_t{0});
    manifest.bank1Sha256 = text_("bank1_sha256");
    manifest.bank2Sha256 = text_("bank2_sha256");
    if (json.contains("updater_exit_code") && json["updater_exit_code"].is_number_integer())
        manifest.updaterExitCode = json["updater_exit_code"].get<int>();
    return manifest;
}

SaveResult writeManifest(const ArchiveEntry& entry)
{
    return writeFileAtomically(entry.folder / kManifestFileName,
                               manifestJson(entry.manifest).dump(2) + "\n");
}

} // namespace

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

ArchiveWrite archiveUpdate(const fs::path& projectDir, const fs::path& jobFile,
                           UpdateManifest manifest, std::chrono::system_clock::time_point now)
{
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    manifest.timeUtc = formatTime(time, true, "%Y-%m-%dT%H:%M:%SZ");
    manifest.timeLocal = formatTime(time, false, "%Y-%m-%d %H:%M:%S %z");

    const fs::path bin = projectDir / kBinFolder;
    const FileBytes bank1 = readRegularFile(bin / kBank1FileName);
    const FileBytes bank2 = readRegularFile(bin / kBank2FileName);
    for (const auto& [read, name] : {std::pair{&bank1, kBank1FileName}, {&bank2, kBank2FileName}})
        if (!*read)
            return {std::nullopt, pathToUtf8(bin / name) + ": " +
                                      (read->reason.empty() ? "No such file" : read->reason)};
    manifest.bank1Sha256 = sha256Hex(bank1.bytes);
    manifest.bank2Sha256 = sha256Hex(bank2.bytes);
    if (bank1.bytes.size() >= 2048)
        manifest.checksum = inspectBank1({reinterpret_cast<const std::uint8_t*>(bank1.bytes.data()),
                                          bank1.bytes.size()})
                                .storedChecksum;

    const std::string stamp = formatTime(time, false, "%Y%m%d-%H%M%S");
    fs::path folder = projectDir / kHistoryFolder / stamp;
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    for (int suffix = 2; fs::exists(folder, error); ++suffix)
        folder = projectDir / kHistoryFolder / (stamp + "-" + std::to_string(suffix));
    if (!fs::create_directory(folder, error))
        return {std::nullopt, pathToUtf8(folder) + ": " + error.message()};

    ArchiveEntry entry{folder, manifest};
    const auto copy = [&](const fs::path& from) -> std::string {
        const FileBytes read = readRegularFile(from);
        if (read.status == ReadStatus::Missing)
            return {}; // a project file that was never saved is not part of the record
        if (!read)
            return pathToUtf8(from) + ": " + read.reason;
        const SaveResult saved = writeFileAtomically(folder / from.filename(), read.bytes);
        return saved ? std::string() : pathToUtf8(folder / from.filename()) + ": " + saved.failure;
    };
    for (const fs::path& file :
         {projectDir / kParGenFileName, projectDir / kDmxDefaultsFileName,
          projectDir / kModbusAccessFileName, bin / kBank1FileName, bin / kBank2FileName, jobFile})
        if (std::string failure = copy(file); !failure.empty())
            return {std::nullopt, failure};
    if (const SaveResult saved = writeManifest(entry); !saved)
        return {std::nullopt, pathToUtf8(folder / kManifestFileName) + ": " + saved.failure};
    return {entry, {}};
}

bool recordUpdaterExit(ArchiveEntry& entry, int exitCode)
{
    entry.manifest.updaterExitCode = exitCode;
    return static_cast<bool>(writeManifest(entry));
}

std::vector<ArchiveEntry> listArchive(const fs::path& projectDir)
{
    std::vector<ArchiveEntry> entries;
    std::error_code error;
    for (fs::directory_iterator item(projectDir / kHistoryFolder, error), end;
         !error && item != end; item.increment(error)) {
        const FileBytes read = readRegularFile(item->path() / kManifestFileName);
        if (!read)
            continue;
        if (std::optional<UpdateManifest> manifest = manifestFrom(read.bytes))
            entries.push_back({item->path(), std::move(*manifest)});
    }
    std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.manifest.timeUtc != b.manifest.timeUtc ? a.manifest.timeUtc > b.manifest.timeUtc
                                                        : a.folder.filename() > b.folder.filename();
    });
    return entries;
}

std::optional<EntryChanges> changesSince(const ArchiveEntry& entry, const ImageSet& now,
                                         const LangStrings& strings)
{
    const std::optional<ImageSet> sent = readImageSet(entry.folder);
    if (!sent)
        return std::nullopt;
    EntryChanges changes{diffImageSets(*sent, now), {}};
    changes.summary =
        strings[Msg::ChangesSince] + entry.manifest.timeLocal + ": " +
        (changes.diff.empty() ? strings[Msg::ChangesNone] : diffSummary(changes.diff));
    return changes;
}

std::optional<ArchiveEntry> lastEntryFor(const fs::path& projectDir,
                                         const std::string& deviceAddress)
{
    for (ArchiveEntry& entry : listArchive(projectDir))
        if (entry.manifest.deviceAddress == deviceAddress)
            return std::move(entry);
    return std::nullopt;
}

} // namespace telvan

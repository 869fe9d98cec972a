/*
 * Implements the diff and history commands. diff reads two image sets, each a bank 1 image of
 * exactly kParameterBlockSize bytes and a bank 2 image of exactly kBank2Size bytes, either from
 * two folders or from four files. It compares them with diffImageSets and prints text lines or one
 * JSON object, exiting 0 when nothing differs, 1 when something does and 2 when the arguments or
 * images are wrong. history gathers a project's archive entries and evidence files, either as two
 * JSON arrays in listing order or as text lines sorted newest first. Reading stops at the first
 * failure, so at most one failure message is printed.
 */
#include "DiffCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "image/ImageDiff.h"
#include "image/ImagePairWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"
#include "update/Evidence.h"
#include "update/UpdateArchive.h"

#include <optional>
#include <sstream>

namespace telvan::cli {

namespace fs = std::filesystem;

namespace {

const std::string kDiffUsage = usageLine("diff");

// Returns the bytes only when the file reads and is exactly `size` bytes long; anything else is
// said on `err` and gives nothing. An empty reason from the read is reported as the no-such-file
// reason. A 100-byte file where 200 are expected is refused with "100" and "200" as the sizes.
std::optional<std::string> readImage(const fs::path& file, std::size_t size, std::ostream& err)
{
    const FileBytes read = readRegularFile(file);
    if (!read) {
        sayFailure(err, Msg::CliCannotRead,
                   {pathToUtf8(file), read.reason.empty() ? noSuchFileReason() : read.reason});
        return std::nullopt;
    }
    if (read.bytes.size() != size) {
        sayFailure(err, Msg::CliImageWrongSize,
                   {pathToUtf8(file), std::to_string(read.bytes.size()), std::to_string(size)});
        return std::nullopt;
    }
    return read.bytes;
}

// Bank 2 is read only when bank 1 was, so a missing first file does not produce a second message;
// `second` is empty in both failure cases, which is why only it is tested.
std::optional<ImageSet> readSet(const fs::path& bank1, const fs::path& bank2, std::ostream& err)
{
    std::optional<std::string> first = readImage(bank1, kParameterBlockSize, err);
    std::optional<std::string> second = first ? readImage(bank2, kBank2Size, err) : std::nullopt;
    if (!second)
        return std::nullopt;
    return ImageSet{std::move(*first), std::move(*second)};
}

// A folder with the two images, or one whose bin folder has them.
std::optional<ImageSet> readFolder(std::string argument, std::ostream& err)
{
    // A configuration's name, as the other commands take it, stands for its folder.
    if (std::error_code missing; !fs::exists(pathFromUtf8(argument), missing)) {
        // The messages go to a stream that is thrown away and the result is ignored, so nothing is
        // said here; whatever is still missing is reported by the image reads below.
        std::ostringstream unused;
        isProjectFolder(argument, unused, FolderUse::Images);
    }
    fs::path folder = pathFromUtf8(argument);
    std::error_code error;
    // The bin subfolder is used only when bank 1 is not in the folder itself and the subfolder
    // exists; a filesystem error makes either test false, so the folder is kept as given.
    if (!fs::exists(folder / kBank1FileName, error) && fs::is_directory(folder / kBinFolder, error))
        folder /= kBinFolder;
    return readSet(folder / kBank1FileName, folder / kBank2FileName, err);
}

// Each change becomes {"field", "old", "new"}; no changes give an empty array.
Json fieldsJson(const std::vector<FieldChange>& fields)
{
    Json items = Json::array();
    for (const FieldChange& field : fields)
        items.push_back({{"field", field.field}, {"old", field.oldValue}, {"new", field.newValue}});
    return items;
}

} // namespace

// --json may stand anywhere among the arguments; what remains is two folders (before, after) or
// four files (before bank 1, before bank 2, after bank 1, after bank 2).
int diff(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    std::optional<ImageSet> before, after;
    if (arguments.size() == 2) {
        before = readFolder(arguments[0], err);
        // The after set is read only when the before set was, so one failure gives one message.
        after = before ? readFolder(arguments[1], err) : std::nullopt;
    } else if (arguments.size() == 4) {
        before = readSet(pathFromUtf8(arguments[0]), pathFromUtf8(arguments[1]), err);
        after = before ? readSet(pathFromUtf8(arguments[2]), pathFromUtf8(arguments[3]), err)
                       : std::nullopt;
    } else {
        err << kDiffUsage;
        return 2;
    }
    // An empty `after` covers a failure in either set, since it is left empty when `before`
    // failed.
    if (!after)
        return 2;
    const ImageDiff difference = diffImageSets(*before, *after);
    if (json) {
        Json dmx = Json::array(), rules = Json::array(), reserved = Json::array();
        for (const DmxChange& change : difference.dmx)
            dmx.push_back(
                {{"channel", change.channel}, {"old", change.oldValue}, {"new", change.newValue}});
        for (const RuleChange& change : difference.rules)
            rules.push_back({{"slot", change.slot},
                             {"change", ruleChangeName(change.change)},
                             {"fields", fieldsJson(change.fields)}});
        for (const ReservedChange& change : difference.reserved)
            reserved.push_back({{"file", change.file},
                                {"offset", change.offset},
                                {"old", change.oldValue},
                                {"new", change.newValue}});
        // The summary comes from the same difference as the arrays, so both always describe the
        // same change set.
        out << jsonText(Json{{"parameters", fieldsJson(difference.parameters)},
                             {"dmx", std::move(dmx)},
                             {"rules", std::move(rules)},
                             {"reserved", std::move(reserved)},
                             {"summary", diffSummary(difference)}});
    } else {
        for (const std::string& line : diffLines(difference))
            out << line << '\n';
    }
    // 0 means the two sets are identical and 1 that at least one change was found; read failures
    // returned 2 above.
    return difference.empty() ? 0 : 1;
}

int history(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = takeFlag(arguments, "--json");
    // --json is removed first, so the single remaining argument is the project folder.
    if (arguments.size() != 1) {
        err << usageLine("history");
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const fs::path historyFolder = pathFromUtf8(arguments[0]) / kHistoryFolder;
    // A history folder that is absent passes; one that exists but cannot be listed stops the
    // command with 2. The iterator is built only to learn whether the folder opens.
    if (std::error_code historyError; fs::exists(historyFolder, historyError)) {
        const fs::directory_iterator listing(historyFolder, historyError);
        if (historyError) {
            sayFailure(err, Msg::CliCannotRead,
                       {pathToUtf8(historyFolder), historyError.message()});
            return 2;
        }
    }
    const std::vector<ArchiveEntry> entries = listArchive(pathFromUtf8(arguments[0]));
    // The plain listing: updates and evidence together, newest first (by their UTC times).
    std::vector<std::pair<std::string, std::string>> lines;
    Json items = Json::array();
    // In text mode each entry gives a (sort key, line) pair. A damaged entry has the empty string
    // as its key, which compares below any time, so the descending sort puts it after all dated
    // lines.
    for (const ArchiveEntry& entry : entries) {
        const UpdateManifest& manifest = entry.manifest;
        if (!json) {
            const std::string line =
                entry.damaged()
                    ? "damaged record: " + describe(*entry.damage, cliTexts()) + "  " +
                          pathToUtf8(entry.folder)
                    : manifest.timeLocal + "  " + manifest.deviceAddress + "  " +
                          manifest.updateOption + (manifest.readBack ? " + read back" : "") + "  " +
                          (manifest.updaterExitCode
                               ? "exit code " + std::to_string(*manifest.updaterExitCode)
                               : std::string("exit code not recorded")) +
                          "  checksum " + std::to_string(manifest.checksum) + "  " +
                          pathToUtf8(entry.folder);
            lines.emplace_back(entry.damaged() ? std::string() : manifest.timeUtc, line);
            continue;
        }
        // The manifest's fields are merged into an object that starts with the folder; a damaged
        // entry also gets "damage", worded with builtInTexts, whereas the text line uses cliTexts.
        Json item = {{"folder", pathToUtf8(entry.folder)}};
        item.update(manifestJson(manifest));
        if (entry.damaged())
            item["damage"] = describe(*entry.damage, builtInTexts());
        items.push_back(std::move(item));
    }
    Json evidenceItems = Json::array();
    // Evidence files go into the same text listing as updates. A damaged file is keyed by the
    // empty string and appears in both forms with its damage text.
    for (const EvidenceEntry& entry : listEvidence(pathFromUtf8(arguments[0]))) {
        if (!entry.evidence) {
            lines.emplace_back(std::string(), "damaged evidence: " + entry.damaged + "  " +
                                                  pathToUtf8(entry.file));
            evidenceItems.push_back({{"file", pathToUtf8(entry.file)}, {"damage", entry.damaged}});
            continue;
        }
        const Evidence& evidence = *entry.evidence;
        const std::size_t failed = evidence.failedRules();
        lines.emplace_back(evidence.timeUtc,
                           evidence.timeLocal + "  " + evidenceKindName(evidence.kind) +
                               " evidence  " + evidence.line + "  " +
                               std::to_string(evidence.rules.size()) + " rules, " +
                               std::to_string(failed) + " failed  " + pathToUtf8(entry.file));
        // The JSON keeps the evidence fields but replaces the rules array with its count and adds
        // the failed count. A record of 12 rules, 3 of them failed, gives "rules": 12 and
        // "failed": 3.
        Json item = evidenceJson(evidence);
        item.erase("rules");
        item["file"] = pathToUtf8(entry.file);
        item["rules"] = evidence.rules.size();
        item["failed"] = failed;
        evidenceItems.push_back(std::move(item));
    }
    // JSON output is not sorted; entries and evidence keep the order their listings returned.
    if (json) {
        out << jsonText(
            Json{{"entries", std::move(items)}, {"evidence", std::move(evidenceItems)}});
        return 0;
    }
    // The UTC texts are compared as strings, in descending order. The stable sort keeps entries
    // with equal keys, such as all damaged ones, in the order they were collected.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Control characters in recorded fields are escaped so that a line cannot break the listing.
    for (const auto& [time, line] : lines)
        out << escapeControlCharacters(line) << '\n';
    return 0;
}

} // namespace telvan::cli

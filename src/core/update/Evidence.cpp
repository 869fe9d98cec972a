/*
 * Writes and reads records of probe and run results as JSON files in the project's evidence
 * folder. evidenceJson and evidenceFromJson convert one record each way. Reading tolerates hand
 * edits by falling back to defaults for missing or ill-typed fields, and fails only on bad JSON,
 * an unknown kind or a missing rules array. keepEvidence stamps the time and picks an unused name.
 * listEvidence reads every .json file, keeps damaged ones with a reason and sorts newest first,
 * which newestEvidence relies on.
 */
#include "update/Evidence.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "update/UpdateArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace telvan {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// Files larger than this are not read in as evidence.
constexpr std::size_t kLargestEvidence = 16 * 1024 * 1024;

Json countsJson(const RunCounts& counts)
{
    return {{"requests", counts.requests},      {"answers", counts.answers},
            {"timeouts", counts.timeouts},      {"exceptions", counts.exceptions},
            {"bad_replies", counts.badReplies}, {"no_connection", counts.noConnection}};
}

// Returns otherwise when the key is missing or holds another type; a floating-point number never
// counts for an integer field.
template <typename Value> Value valueOr(const Json& object, const char* key, Value otherwise)
{
    const auto found = object.find(key);
    if (found == object.end())
        return otherwise;
    if constexpr (std::is_same_v<Value, std::string>) {
        return found->is_string() ? found->template get<std::string>() : otherwise;
    } else if constexpr (std::is_same_v<Value, bool>) {
        return found->is_boolean() ? found->template get<bool>() : otherwise;
    } else {
        // A hand-edited file may hold any number: only an integer the field can hold counts.
        if (found->is_number_unsigned()) {
            const auto value = found->template get<std::uint64_t>();
            return value <= static_cast<std::uint64_t>(std::numeric_limits<Value>::max())
                       ? static_cast<Value>(value)
                       : otherwise;
        }
        if (!found->is_number_integer())
            return otherwise;
        const auto value = found->template get<std::int64_t>();
        return value >= std::numeric_limits<Value>::min() &&
                       value <= std::numeric_limits<Value>::max()
                   ? static_cast<Value>(value)
                   : otherwise;
    }
}

std::optional<double> optionalNumber(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    // Infinite and NaN values are dropped as though absent.
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

std::size_t Evidence::failedRules() const
{
    return static_cast<std::size_t>(std::count_if(
        rules.begin(), rules.end(), [](const EvidenceRule& rule) { return rule.failed; }));
}

const char* evidenceKindName(EvidenceKind kind)
{
    return kind == EvidenceKind::Probe ? "probe" : "run";
}

Json evidenceJson(const Evidence& evidence)
{
    Json rules = Json::array();
    for (const EvidenceRule& rule : evidence.rules) {
        // ordered_json keeps the keys in the order given here, so files list them this way.
        // time_ms is written as null when unknown, and counts are left out when absent.
        Json item = {{"table", rule.table == AccessTableKind::Read ? "read" : "write"},
                     {"row", rule.row},
                     {"mnemonic", rule.mnemonic},
                     {"slave", rule.slave},
                     {"asked", rule.asked},
                     {"outcome", rule.outcome},
                     {"failed", rule.failed},
                     {"values", rule.values},
                     {"time_ms", rule.timeMs ? Json(*rule.timeMs) : Json(nullptr)}};
        if (rule.counts)
            item["counts"] = countsJson(*rule.counts);
        rules.push_back(std::move(item));
    }
    Json json = {{"kind", evidenceKindName(evidence.kind)},
                 {"time_utc", evidence.timeUtc},
                 {"time_local", evidence.timeLocal},
                 {"line", evidence.line},
                 {"bank1_sha256", evidence.bank1Sha256},
                 {"bank2_sha256", evidence.bank2Sha256},
                 {"summary", evidence.summary}};
    // The pass times are written only when known; optionalNumber reads a missing one back as
    // absent.
    if (evidence.passMeasuredMs)
        json["pass_measured_ms"] = *evidence.passMeasuredMs;
    if (evidence.passModelMs)
        json["pass_model_ms"] = *evidence.passModelMs;
    json["rules"] = std::move(rules);
    return json;
}

std::optional<Evidence> evidenceFromJson(const std::string& text, std::string& reason)
{
    // Parsing without exceptions returns a discarded value on bad input instead of throwing.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        reason = "not JSON";
        return std::nullopt;
    }
    const std::string kind = valueOr<std::string>(json, "kind", "");
    if (kind != "probe" && kind != "run") {
        reason = "no kind of evidence (probe or run)";
        return std::nullopt;
    }
    Evidence evidence;
    evidence.kind = kind == "probe" ? EvidenceKind::Probe : EvidenceKind::Run;
    evidence.timeUtc = valueOr<std::string>(json, "time_utc", "");
    evidence.timeLocal = valueOr<std::string>(json, "time_local", "");
    evidence.line = valueOr<std::string>(json, "line", "");
    evidence.bank1Sha256 = valueOr<std::string>(json, "bank1_sha256", "");
    evidence.bank2Sha256 = valueOr<std::string>(json, "bank2_sha256", "");
    evidence.summary = valueOr<std::string>(json, "summary", "");
    evidence.passMeasuredMs = optionalNumber(json, "pass_measured_ms");
    evidence.passModelMs = optionalNumber(json, "pass_model_ms");
    const auto rules = json.find("rules");
    if (rules == json.end() || !rules->is_array()) {
        reason = "no rules";
        return std::nullopt;
    }
    // Items that are not objects are skipped, and any table other than "write" reads as Read.
    for (const Json& item : *rules) {
        if (!item.is_object())
            continue;
        EvidenceRule rule;
        rule.table = valueOr<std::string>(item, "table", "read") == "write" ? AccessTableKind::Write
                                                                            : AccessTableKind::Read;
        rule.row = valueOr<int>(item, "row", 0);
        rule.mnemonic = valueOr<std::string>(item, "mnemonic", "");
        rule.slave = valueOr<int>(item, "slave", 0);
        rule.asked = valueOr<std::string>(item, "asked", "");
        rule.outcome = valueOr<std::string>(item, "outcome", "");
        rule.failed = valueOr<bool>(item, "failed", false);
        rule.values = valueOr<std::string>(item, "values", "");
        rule.timeMs = optionalNumber(item, "time_ms");
        if (const auto counts = item.find("counts"); counts != item.end() && counts->is_object())
            rule.counts = RunCounts{
                valueOr<int>(*counts, "requests", 0),    valueOr<int>(*counts, "answers", 0),
                valueOr<int>(*counts, "timeouts", 0),    valueOr<int>(*counts, "exceptions", 0),
                valueOr<int>(*counts, "bad_replies", 0), valueOr<int>(*counts, "no_connection", 0)};
        evidence.rules.push_back(std::move(rule));
    }
    return evidence;
}

EvidenceWrite keepEvidence(const fs::path& projectDir, Evidence evidence,
                           std::chrono::system_clock::time_point now)
{
    // A record folder that resolves outside the project refuses the write before anything is
    // created.
    if (const std::optional<fs::path> outside = recordFolderOutside(projectDir, kEvidenceFolder))
        return {std::nullopt, pathToUtf8(*outside) + ": not a folder of the configuration"};
    // Both times are taken from now, replacing any already in the record, and the same instant
    // names the file.
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    evidence.timeUtc = formatTime(time, true, "%Y-%m-%dT%H:%M:%SZ");
    evidence.timeLocal = formatTime(time, false, "%Y-%m-%d %H:%M:%S %z");
    const fs::path folder = projectDir / kEvidenceFolder;
    std::error_code error;
    // create_directory reports no error when the folder already exists.
    fs::create_directory(folder, error);
    if (error)
        return {std::nullopt, pathToUtf8(folder) + ": " + error.message()};
    const std::string stamp = formatTime(time, false, "%Y%m%d-%H%M%S");
    const std::string kind = evidenceKindName(evidence.kind);
    fs::path file = folder / (stamp + "-" + kind + ".json");
    // Whatever stands at a name (a file, a link) is never written through.
    for (int suffix = 2; fs::exists(fs::symlink_status(file, error)); ++suffix)
        file = folder / (stamp + "-" + kind + "-" + std::to_string(suffix) + ".json");
    if (const SaveResult saved = writeFileAtomically(file, evidenceJson(evidence).dump(2) + "\n");
        !saved)
        return {std::nullopt, pathToUtf8(file) + ": " + saved.failure};
    return {file, {}};
}

std::vector<EvidenceEntry> listEvidence(const fs::path& projectDir)
{
    std::vector<EvidenceEntry> entries;
    if (recordFolderOutside(projectDir, kEvidenceFolder))
        return entries;
    std::error_code error;
    // The listing stops at the first iteration error and returns, sorted, whatever was read so
    // far.
    for (fs::directory_iterator item(projectDir / kEvidenceFolder, error), end;
         !error && item != end; item.increment(error)) {
        if (item->path().extension() != ".json")
            continue;
        EvidenceEntry entry{.file = item->path(), .evidence = std::nullopt, .damaged = {}};
        const FileBytes bytes = readRegularFile(item->path(), kLargestEvidence);
        // Damaged entries stay in the list with a reason, and evidenceFromJson writes its reason
        // straight into damaged.
        if (!bytes)
            entry.damaged = bytes.reason.empty() ? "cannot be read" : bytes.reason;
        else
            entry.evidence = evidenceFromJson(bytes.bytes, entry.damaged);
        entries.push_back(std::move(entry));
    }
    // The names begin with the time, then the kind, then "-2", "-3"... for a second record in
    // the same second: newest first.
    const auto order = [](const fs::path& file) {
        const std::string stem = pathToUtf8(file.stem());
        const std::size_t dash = stem.find_last_of('-');
        const std::string suffix = dash == std::string::npos ? "" : stem.substr(dash + 1);
        // Fewer than nine digits keeps stoi from overflowing. A stem such as "<stamp>-run-2"
        // orders as ("<stamp>-run", 2), and a plain "<stamp>-run" as ("<stamp>-run", 1) because
        // "run" is not a number, so the descending sort puts -2 above it.
        const bool numbered = !suffix.empty() && suffix.size() < 9 &&
                              suffix.find_first_not_of("0123456789") == std::string::npos;
        return std::pair{numbered ? stem.substr(0, dash) : stem, numbered ? std::stoi(suffix) : 1};
    };
    std::sort(entries.begin(), entries.end(), [&](const EvidenceEntry& a, const EvidenceEntry& b) {
        // Within one second a run sorts above a probe, since "run" compares greater than "probe".
        return order(a.file) > order(b.file);
    });
    return entries;
}

std::optional<Evidence> newestEvidence(const std::vector<EvidenceEntry>& entries, EvidenceKind kind)
{
    // Takes the first readable entry of the kind, which is the newest only when the entries come
    // sorted as listEvidence returns them.
    for (const EvidenceEntry& entry : entries)
        if (entry.evidence && entry.evidence->kind == kind)
            return entry.evidence;
    return std::nullopt;
}

} // namespace telvan

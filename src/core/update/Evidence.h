#pragma once
// The evidence of a configuration: what a probe or a bench run found on the bus, kept in the
// configuration's folder as evidence/YYYYMMDD-HHMMSS-probe.json or -run.json, with the line, the
// checksums of the images the configuration had then and each rule's outcome, for the report
// and the history.
#include "files/AccessColumns.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kEvidenceFolder = "evidence";

enum class EvidenceKind { Probe, Run };

// What a bench run counted of one rule.
struct RunCounts
{
    int requests = 0;
    int answers = 0;
    int timeouts = 0;
    int exceptions = 0;
    int badReplies = 0;
    int noConnection = 0;

    RunCounts& operator+=(const RunCounts& other)
    {
        requests += other.requests;
        answers += other.answers;
        timeouts += other.timeouts;
        exceptions += other.exceptions;
        badReplies += other.badReplies;
        noConnection += other.noConnection;
        return *this;
    }
};

struct EvidenceRule
{
    AccessTableKind table = AccessTableKind::Read;
    int row = 0;
    std::string mnemonic;
    int slave = 0;
    // The request: "3 (read holding registers) at 10, 4 registers".
    std::string asked;
    // What came of it: "answered", "time-out", "exception 2: Illegal data address"; for a run the
    // counts in words.
    std::string outcome;
    bool failed = false;
    // The values read or sent (a probe).
    std::string values;
    // The measured time: the round trip (a probe), the mean answer (a run); nothing when none.
    std::optional<double> timeMs;
    std::optional<RunCounts> counts;
};

struct Evidence
{
    EvidenceKind kind = EvidenceKind::Probe;
    std::string timeUtc;
    std::string timeLocal;
    // "/dev/ttyUSB0 (9600 baud, EVEN, 1 stop bit)", "192.168.0.20:502", "the simulated slaves".
    std::string line;
    // The images the configuration had when it was made (the tables as probed or run).
    std::string bank1Sha256;
    std::string bank2Sha256;
    // The pass in words: the counts, the timing beside the model's.
    std::string summary;
    // A run's first pass measured, and the timing model's figure for it.
    std::optional<double> passMeasuredMs;
    std::optional<double> passModelMs;
    std::vector<EvidenceRule> rules;

    std::size_t failedRules() const;
};

nlohmann::ordered_json evidenceJson(const Evidence& evidence);
// Nothing, with the reason, when the text is not evidence this program wrote.
std::optional<Evidence> evidenceFromJson(const std::string& text, std::string& reason);

struct EvidenceWrite
{
    std::optional<std::filesystem::path> file;
    // Why nothing was written.
    std::string failure;
};

// Writes `evidence` (its times set from `now`) as a new file of the configuration's evidence
// folder, created when missing: whole or not at all; refused when the folder is a link, not a
// folder, or lies outside the configuration's folder. A second record in the same second gets
// "-2", "-3"...
EvidenceWrite keepEvidence(const std::filesystem::path& projectDir, Evidence evidence,
                           std::chrono::system_clock::time_point now);

struct EvidenceEntry
{
    std::filesystem::path file;
    std::optional<Evidence> evidence;
    // Why the file cannot be read as evidence, when it cannot.
    std::string damaged;
};

// The evidence of `projectDir`, newest first; a file that is not evidence is listed as damaged.
std::vector<EvidenceEntry> listEvidence(const std::filesystem::path& projectDir);

// The newest sound record of `kind`.
std::optional<Evidence> newestEvidence(const std::vector<EvidenceEntry>& entries,
                                       EvidenceKind kind);

const char* evidenceKindName(EvidenceKind kind);

} // namespace telvan

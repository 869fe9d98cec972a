/*
 * Turns a probe pass or a converter run into an Evidence record: each rule's identity and request,
 * its outcome or counts, the measured first pass beside the model's, and checksums of the images
 * encoded from the configuration. probeEvidence and runEvidence share ruleOf for a rule's fixed
 * fields and takeImageChecksums for the images. Each then fills outcome, failure and time from its
 * own source.
 */
#include "bus/EvidenceOf.h"

#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "update/UpdateArchive.h"

namespace telvan {

namespace {

// The configuration's images as the device would get them; empty when they cannot be built.
void takeImageChecksums(const Configuration& configuration, Evidence& evidence)
{
    // When the configuration is not built, both checksum fields keep whatever a fresh Evidence
    // holds.
    if (!configuration.built())
        return;
    const DeviceImages images = encodeImages(configuration);
    evidence.bank1Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank1));
    evidence.bank2Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank2));
}

EvidenceRule ruleOf(const ProbeRule& rule, const LangStrings& strings)
{
    // asked reads as the function's text, then address and count, so a request at address 100 for
    // 4 items gives "<function>, 100 +4"; outcome, values, time and counts are left for the
    // caller.
    return {.table = rule.table,
            .row = rule.row,
            .mnemonic = rule.mnemonic,
            .slave = rule.slave,
            .asked = functionText(rule.function, strings) + ", " + std::to_string(rule.address) +
                     " +" + std::to_string(rule.count),
            .outcome = {},
            .failed = false,
            .values = {},
            .timeMs = std::nullopt,
            .counts = std::nullopt};
}

} // namespace

Configuration configurationNamed(const std::filesystem::path& folder, const Configuration& used)
{
    LoadedConfiguration saved = loadConfiguration(folder);
    // Only the read and write tables are compared; when they match, the saved configuration is
    // returned whole, its other settings included.
    const bool asSaved = saved.configuration.tables.read == used.tables.read &&
                         saved.configuration.tables.write == used.tables.write;
    return asSaved ? std::move(saved.configuration) : used;
}

std::string evidenceLine(const ProbeEndpoint& endpoint, bool simulated,
                         const CommParameters& parameters, const LangStrings& strings)
{
    // A simulated line is named as such even when its endpoint is TCP.
    if (simulated)
        return endpoint.text() + " (" + strings[Msg::SimulatedLine] + ")";
    if (endpoint.tcp())
        return endpoint.text() + " (Modbus TCP)";
    return endpoint.text() + " (" + lineSettingsText(parameters, strings) + ")";
}

Evidence probeEvidence(const Configuration& configuration, const std::vector<ProbeRule>& rules,
                       const ProbePass& pass, const ProbeEstimate& estimate, bool tcp,
                       const std::string& line, const LangStrings& strings)
{
    Evidence evidence;
    evidence.kind = EvidenceKind::Probe;
    evidence.line = line;
    takeImageChecksums(configuration, evidence);
    evidence.summary = passCountsText(pass, strings) + "\n" +
                       probeTimingText(static_cast<double>(pass.passUs), estimate, tcp, strings);
    evidence.passMeasuredMs = static_cast<double>(pass.passUs) / 1000.0;
    evidence.passModelMs = estimate.passUs / 1000.0;
    // Stops at the shorter of rules and outcomes, so a rule without an outcome is left out.
    for (std::size_t index = 0; index < rules.size() && index < pass.outcomes.size(); ++index) {
        const RuleOutcome& outcome = pass.outcomes[index];
        EvidenceRule rule = ruleOf(rules[index], strings);
        rule.outcome = outcomeStatusText(outcome, strings);
        rule.failed = outcome.status != ProbeStatus::Answered;
        rule.values = outcomeValuesText(rules[index], outcome);
        if (outcome.status == ProbeStatus::Answered)
            rule.timeMs = static_cast<double>(outcome.roundTripUs) / 1000.0;
        evidence.rules.push_back(std::move(rule));
    }
    return evidence;
}

Evidence runEvidence(const Configuration& configuration, const ConverterRun& run,
                     double modelPassUs, const std::string& line, const LangStrings& strings)
{
    Evidence evidence;
    evidence.kind = EvidenceKind::Run;
    evidence.line = line;
    takeImageChecksums(configuration, evidence);
    // Zero means no pass completed, and the measured time is then left unset rather than written
    // as 0 ms.
    if (run.passUs() > 0)
        evidence.passMeasuredMs = static_cast<double>(run.passUs()) / 1000.0;
    if (modelPassUs > 0)
        evidence.passModelMs = modelPassUs / 1000.0;
    int requests = 0, answers = 0;
    for (std::size_t index = 0; index < run.rules().size() && index < run.stats().size(); ++index) {
        const RunRuleStats& stats = run.stats()[index];
        EvidenceRule rule = ruleOf(run.rules()[index], strings);
        rule.counts = static_cast<const RunCounts&>(stats);
        rule.outcome = std::to_string(stats.requests) + " requests, " +
                       std::to_string(stats.answers) + " answers" +
                       (stats.blocked ? ", blocked" : "");
        // A rule counts as failed if any request went unanswered or none was sent: 10 requests
        // with 9 answers fails, and so does 0 with 0.
        rule.failed = stats.answers < stats.requests || stats.requests == 0;
        // The time is the mean over answers only, so a rule with no answer gets no time.
        if (stats.answers > 0)
            rule.timeMs = stats.meanUs() / 1000.0;
        requests += stats.requests;
        answers += stats.answers;
        evidence.rules.push_back(std::move(rule));
    }
    evidence.summary =
        std::to_string(requests) + " requests, " + std::to_string(answers) + " answers";
    return evidence;
}

} // namespace telvan

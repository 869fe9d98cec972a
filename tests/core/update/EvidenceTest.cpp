/*
 * Checks that update evidence is written as one JSON file per record under the project's evidence
 * folder and read back intact. Each record covers a probe or a run, with bank digests and per-rule
 * outcomes. keepEvidence names each file from the time it is given and the record's kind,
 * listEvidence reads the files back newest first, and newestEvidence picks the latest record of
 * one kind from that list. Records that cannot be read are listed with a reason, and writing is
 * refused when the folder is a link or a plain file.
 */
#include "update/Evidence.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds one probe record with two rules: a read that timed out, so it has no time and no counts,
// and an answered write that has both. The mnemonic holds quotes, which the round trip must keep.
Evidence aProbe()
{
    Evidence evidence;
    evidence.kind = EvidenceKind::Probe;
    evidence.line = "127.0.0.1:1502 (Modbus TCP)";
    evidence.bank1Sha256 = std::string(64, 'a');
    evidence.bank2Sha256 = std::string(64, 'b');
    evidence.summary = "Answered: 1, timed out: 1";
    evidence.passMeasuredMs = 12.5;
    evidence.rules = {
        {.table = AccessTableKind::Read,
         .row = 3,
         .mnemonic = "Stage \"left\"",
         .slave = 7,
         .asked = "3 (read holding registers), 10 +2",
         .outcome = "time-out",
         .failed = true,
         .values = "",
         .timeMs = std::nullopt,
         .counts = std::nullopt},
        {.table = AccessTableKind::Write,
         .row = 1,
         .mnemonic = "",
         .slave = 2,
         .asked = "6 (write single register), 4 +1",
         .outcome = "answered",
         .failed = false,
         .values = "5 0x0005",
         .timeMs = 1.25,
         .counts = RunCounts{10, 9, 1, 0, 0, 0}},
    };
    return evidence;
}

// What is kept is read back field by field, newest first, in its own file each second.
TEST(EvidenceTest, KeptWholeAndReadBackNewestFirst)
{
    TempDir project;
    // A fixed time makes the file names predictable; two records at the same second must still
    // each get a file of their own.
    const auto noon = std::chrono::system_clock::from_time_t(1765800000);
    const EvidenceWrite first = keepEvidence(project.path(), aProbe(), noon);
    ASSERT_TRUE(first.file) << first.failure;
    Evidence run = aProbe();
    run.kind = EvidenceKind::Run;
    const EvidenceWrite second = keepEvidence(project.path(), run, noon + std::chrono::seconds(1));
    // This has the same kind and the same time as `first`; the test expects a distinct file rather
    // than an overwrite.
    const EvidenceWrite again = keepEvidence(project.path(), aProbe(), noon);
    ASSERT_TRUE(second.file && again.file);
    EXPECT_NE(*again.file, *first.file);
    EXPECT_EQ(first.file->parent_path(), project / "evidence");
    EXPECT_TRUE(first.file->filename().string().ends_with("-probe.json"));

    const std::vector<EvidenceEntry> entries = listEvidence(project.path());
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries[0].evidence) << entries[0].damaged;
    EXPECT_EQ(entries[0].evidence->kind, EvidenceKind::Run);
    // The second record of a second comes before the first.
    EXPECT_EQ(entries[1].file, *again.file);
    EXPECT_EQ(entries[2].file, *first.file);
    // Two probes exist; the newest is `again`, which holds the same fields as `first`.
    const std::optional<Evidence> probe = newestEvidence(entries, EvidenceKind::Probe);
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->timeUtc.empty());
    // keepEvidence fills in the times, so they are copied into the expected record before both are
    // serialized and compared as text.
    EXPECT_EQ(evidenceJson(*probe).dump(), [&] {
        Evidence expected = aProbe();
        expected.timeUtc = probe->timeUtc;
        expected.timeLocal = probe->timeLocal;
        return evidenceJson(expected).dump();
    }());

    // Numbers out of their field's range are read as absent, never cast.
    test::writeFile(project / "evidence" / "20000101-000000-run.json",
                    R"({"kind":"run","rules":[{"row":1e300,"slave":-99999999999,)"
                    R"("counts":{"requests":18446744073709551615},"time_ms":"soon"}]})");
    // The file named for the earliest time sorts last, hence odd.back().
    const std::vector<EvidenceEntry> odd = listEvidence(project.path());
    ASSERT_TRUE(odd.back().evidence) << odd.back().damaged;
    const EvidenceRule& oddRule = odd.back().evidence->rules.at(0);
    // An oversized row, an out-of-range negative slave and an oversized request count each read
    // back as 0. Text where a time is expected leaves the time absent.
    EXPECT_EQ(oddRule.row, 0);
    EXPECT_EQ(oddRule.slave, 0);
    EXPECT_EQ(oddRule.counts->requests, 0);
    EXPECT_FALSE(oddRule.timeMs);
    // Removed so that the next listing sees only the three kept records plus the damaged one.
    std::filesystem::remove(project / "evidence" / "20000101-000000-run.json");

    // A file that is not evidence is listed as damaged, not dropped.
    test::writeFile(project / "evidence" / "20990101-000000-probe.json", "{\"kind\":\"probe\"}");
    // The file named for a later time than any kept record sorts first. It has a kind but no
    // rules, so it is listed with that reason instead of being skipped.
    const std::vector<EvidenceEntry> withDamage = listEvidence(project.path());
    ASSERT_EQ(withDamage.size(), 4u);
    EXPECT_FALSE(withDamage[0].evidence);
    EXPECT_EQ(withDamage[0].damaged, "no rules");
}

// Nothing is written through a link or into a file standing as the folder.
TEST(EvidenceTest, ALinkOrAFileAsTheFolderIsRefused)
{
    TempDir project;
    TempDir elsewhere;
    const auto now = std::chrono::system_clock::from_time_t(1765800000);
    // The evidence folder is made a link to another temporary folder, which must still be empty
    // after the refused write.
    fs::create_directory_symlink(elsewhere.path(), project / "evidence");
    const EvidenceWrite linked = keepEvidence(project.path(), aProbe(), now);
    EXPECT_FALSE(linked.file);
    EXPECT_NE(linked.failure.find("not a folder of the configuration"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    // Listing through the link finds nothing either.
    EXPECT_TRUE(listEvidence(project.path()).empty());
    fs::remove(project / "evidence");
    // A plain file standing at the folder's path is refused as well.
    test::writeFile(project / "evidence", "a file");
    EXPECT_FALSE(keepEvidence(project.path(), aProbe(), now).file);
}

} // namespace
} // namespace telvan

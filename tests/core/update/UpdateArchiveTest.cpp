// The record of an update: the copies, a manifest whose digests match the files, the order.
#include "update/UpdateArchive.h"

#include "image/DeviceImages.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>

#include <cstdio>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// What sha256sum, a program apart, says of `file`.
std::string systemSha256(const fs::path& file)
{
    // Runs the external sha256sum on the file and reads the first whitespace-free token of its
    // output, the 64 hex digits. An empty result means the pipe could not be opened or nothing was
    // read, which makes any digest comparison fail.
    const std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[65] = {};
    const bool read = pipe && std::fscanf(pipe, "%64s", digest) == 1;
    if (pipe)
        pclose(pipe);
    return read ? digest : "";
}

// Each test starts from a project holding the three source files and the bank images written into
// its bin folder. A minimal job file sits in a separate application folder.
class UpdateArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path golden = fs::path(TELVAN_FIXTURES) / "golden" / "project";
        for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(golden / name, project / name);
        // Images are written before any archive is made, because archiveUpdate copies bank1.bin
        // and bank2.bin from the project's bin folder.
        const ImageBuild build = buildImages(project.path());
        ASSERT_FALSE(build.problem());
        ASSERT_FALSE(writeDeviceImages(project.path(), build.images));
        writeFile(job, "<job/>");
    }
    // These are the manifest fields the caller supplies. The time, the digests and the checksum
    // come from archiveUpdate, and the exit code comes later from recordUpdaterExit.
    UpdateManifest given(const std::string& address) const
    {
        return {.deviceAddress = address,
                .updateOption = "Configuration",
                .readBack = true,
                .programVersion = "1.000"};
    }

    TempDir project;
    TempDir appDir;
    fs::path job = appDir / "Ethernet_Update.xml";
    // A fixed UTC time, so the manifest's time text and the entry folder names are predictable.
    std::chrono::system_clock::time_point noon =
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 12} + std::chrono::hours{12};
};

TEST_F(UpdateArchiveTest, AnEntryHoldsTheFilesAndAManifestThatMatchesThem)
{
    // The entry is a new folder under the project's history folder, holding copies of the source
    // files, the banks and the job file.
    ArchiveWrite written = archiveUpdate(project.path(), job, given("10.20.30.40"), noon);
    ASSERT_TRUE(written.entry) << written.failure;
    ArchiveEntry& entry = *written.entry;
    EXPECT_EQ(entry.folder.parent_path(), project / "history");
    for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
        EXPECT_EQ(readFile(entry.folder / name), readFile(project / name)) << name;
    EXPECT_EQ(readFile(entry.folder / "Ethernet_Update.xml"), "<job/>");
    EXPECT_EQ(entry.manifest.timeUtc, "2026-12-12T12:00:00Z");
    // The manifest digests must match what the external tool computes over the copied banks.
    EXPECT_EQ(entry.manifest.bank1Sha256, systemSha256(entry.folder / "bank1.bin"));
    EXPECT_EQ(entry.manifest.bank2Sha256, systemSha256(entry.folder / "bank2.bin"));
    EXPECT_EQ(entry.manifest.checksum, 2177u);
    // There is no exit code until recordUpdaterExit writes one into the manifest.
    EXPECT_FALSE(entry.manifest.updaterExitCode);

    // Read back from the folder, with the updater's exit code added later.
    ASSERT_TRUE(recordUpdaterExit(entry, 3));
    const std::vector<ArchiveEntry> listed = listArchive(project.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].manifest.deviceAddress, "10.20.30.40");
    EXPECT_EQ(listed[0].manifest.updateOption, "Configuration");
    EXPECT_TRUE(listed[0].manifest.readBack);
    EXPECT_EQ(listed[0].manifest.updaterExitCode, 3);
    EXPECT_EQ(listed[0].manifest.bank2Sha256, entry.manifest.bank2Sha256);
}

TEST_F(UpdateArchiveTest, EntriesAreListedNewestFirstAndFoundByAddress)
{
    auto first = archiveUpdate(project.path(), job, given("10.0.0.1"), noon);
    ASSERT_TRUE(first.entry);
    // This has the same time as `first`, so its folder name takes a -2 suffix instead of
    // colliding.
    auto second = archiveUpdate(project.path(), job, given("10.0.0.2"), noon);
    ASSERT_TRUE(second.entry);
    EXPECT_NE(second.entry->folder.filename().string().find("-2"), std::string::npos);
    auto third =
        archiveUpdate(project.path(), job, given("10.0.0.1"), noon + std::chrono::minutes{5});
    ASSERT_TRUE(third.entry);
    // Only an update whose updater ended with 0 is what the device holds.
    EXPECT_FALSE(lastEntryFor(project.path(), "10.0.0.2"));
    // Recording 0 on the first three entries makes them candidates. The later entry with exit 4
    // stays in the listing but is never returned by lastEntryFor.
    for (ArchiveWrite* written : {&first, &second, &third})
        ASSERT_TRUE(recordUpdaterExit(*written->entry, 0));
    auto failed =
        archiveUpdate(project.path(), job, given("10.0.0.1"), noon + std::chrono::minutes{9});
    ASSERT_TRUE(failed.entry && recordUpdaterExit(*failed.entry, 4));
    // A folder without a manifest, not named like an entry, is not listed.
    fs::create_directory(project / "history" / "not-an-entry");
    writeFile(project / "history" / "not-an-entry" / "notes.txt", "kept, not listed");

    const std::vector<ArchiveEntry> listed = listArchive(project.path());
    // Four entries: the three successes and the failed one. The failed one, nine minutes after
    // noon, is the newest and comes first.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].manifest.timeUtc, "2026-12-12T12:09:00Z");
    EXPECT_EQ(lastEntryFor(project.path(), "10.0.0.2")->folder, second.entry->folder);
    // For this address the newer failed entry is passed over, so the entry five minutes after noon
    // is returned.
    EXPECT_EQ(lastEntryFor(project.path(), "10.0.0.1")->manifest.timeUtc, "2026-12-12T12:05:00Z");
    EXPECT_FALSE(lastEntryFor(project.path(), "10.0.0.9"));
}

TEST_F(UpdateArchiveTest, AFailureNamesTheFileAndWritesNoEntry)
{
    // With bank2.bin gone, archiving fails, names the missing file and leaves no entry.
    fs::remove(project / "bin" / "bank2.bin");
    const ArchiveWrite missingImage = archiveUpdate(project.path(), job, given("1.2.3.4"), noon);
    EXPECT_FALSE(missingImage.entry);
    EXPECT_NE(missingImage.failure.find("bank2.bin"), std::string::npos);

    // Images are rebuilt so that only the blocked history folder can cause the next failure.
    const ImageBuild build = buildImages(project.path());
    ASSERT_FALSE(build.problem());
    ASSERT_FALSE(writeDeviceImages(project.path(), build.images));
    writeFile(project / "history", "a file where the folder should be");
    const ArchiveWrite blocked = archiveUpdate(project.path(), job, given("1.2.3.4"), noon);
    EXPECT_FALSE(blocked.entry);
    EXPECT_NE(blocked.failure.find("history"), std::string::npos);
}

// A manifest damaged by hand never aborts anything: it is listed as damaged and never compared.
TEST_F(UpdateArchiveTest, DamagedManifestsAreListedAsSuchAndNeverTheBaseline)
{
    ArchiveWrite sound = archiveUpdate(project.path(), job, given("10.0.0.1"), noon);
    ASSERT_TRUE(sound.entry) << sound.failure;
    ASSERT_TRUE(recordUpdaterExit(*sound.entry, 0));
    // Four manifests, each wrong in one way: a boolean given as text, a checksum given as text, no
    // JSON at all, and an exit code given as an array. All sort after the sound entry.
    const std::pair<const char*, const char*> damaged[] = {
        {"20261213-010000", R"({"time_utc":"2026-12-13T01:00:00Z","device_address":"10.0.0.1",
                               "read_back":"yes"})"},
        {"20261213-020000", R"({"time_utc":"2026-12-13T02:00:00Z","device_address":"10.0.0.1",
                               "checksum":"abc"})"},
        {"20261213-030000", "not json at all"},
        {"20261213-040000", R"({"time_utc":"2026-12-13T04:00:00Z","device_address":"10.0.0.1",
                               "updater_exit_code":[1]})"}};
    for (const auto& [name, manifest] : damaged) {
        fs::create_directories(project / "history" / name);
        writeFile(project / "history" / name / "manifest.json", manifest);
    }
    const std::vector<ArchiveEntry> listed = listArchive(project.path());
    // The sound entry plus the four damaged ones: damage never drops an entry from the listing.
    ASSERT_EQ(listed.size(), 5u);
    // Each says what is wrong, and where, through the text table.
    std::map<std::string, std::string> damage;
    for (const ArchiveEntry& entry : listed)
        if (entry.damaged())
            damage[entry.folder.filename().string()] = describe(*entry.damage, builtInTexts());
    EXPECT_EQ(
        damage,
        (std::map<std::string, std::string>{
            {"20261213-010000", "manifest.json has a field that is not true or false: read_back"},
            {"20261213-020000",
             "manifest.json has a field that is not a whole number from 0: checksum"},
            {"20261213-030000", "manifest.json is not a JSON object"},
            {"20261213-040000",
             "manifest.json has a field that is not a whole number: updater_exit_code"}}));
    // The damaged entries are newer and name the same address, yet the sound entry is still the
    // one returned.
    EXPECT_EQ(lastEntryFor(project.path(), "10.0.0.1")->folder, sound.entry->folder);
    // The entry whose time cannot be read sorts last.
    EXPECT_EQ(listed.back().folder.filename(), "20261213-030000");
}

// A checksum wider than 32 bits is kept as written; an exit code is what a system gives a
// program (0 to 4294967295), anything else marks the record damaged.
TEST_F(UpdateArchiveTest, WideChecksumsAreKeptAndExitCodesOutOfRangeAreDamage)
{
    // Each exit code as written in the JSON, paired with the value expected back. nullopt marks a
    // code below 0 or above 4294967295, which must mark the record damaged.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"255", 255},
        {"4294967295", 4294967295LL},
        {"-1", std::nullopt},
        {"-4294967297", std::nullopt},
        {"4294967296", std::nullopt},
        {"18446744073709551615", std::nullopt}};
    for (const auto& [code, kept] : cases) {
        // Each case starts from an empty history holding only this one manifest.
        fs::remove_all(project / "history");
        fs::create_directories(project / "history" / "20261213-010000");
        writeFile(project / "history" / "20261213-010000" / "manifest.json",
                  std::string(R"({"time_utc":"2026-12-13T01:00:00Z","checksum":5000000000,)") +
                      R"("updater_exit_code":)" + code + "}");
        const std::vector<ArchiveEntry> listed = listArchive(project.path());
        ASSERT_EQ(listed.size(), 1u);
        // 5000000000 needs more than 32 bits and still reads back exactly.
        EXPECT_EQ(listed[0].manifest.checksum, 5000000000u);
        EXPECT_EQ(listed[0].manifest.updaterExitCode, kept) << code;
        EXPECT_EQ(listed[0].damaged(), !kept) << code;
        // The damage text is checked only when the code was rejected.
        if (!kept && listed[0].damaged()) {
            EXPECT_EQ(describe(*listed[0].damage, builtInTexts()),
                      "manifest.json has a field that is not an exit code (0 to 4294967295): "
                      "updater_exit_code");
        }
    }
}

// What an interrupted update left without a manifest goes with the next update; other folders
// of the user's stay.
TEST_F(UpdateArchiveTest, EntriesLeftWithoutAManifestAreRemovedByTheNextUpdate)
{
    // Sets up a folder named like an entry that holds a partial bank and no manifest, plus a user
    // folder named otherwise.
    fs::create_directories(project / "history" / "20261212-110000");
    writeFile(project / "history" / "20261212-110000" / "bank1.bin", "half");
    fs::create_directories(project / "history" / "notes");
    ArchiveWrite written = archiveUpdate(project.path(), job, given("10.0.0.1"), noon);
    ASSERT_TRUE(written.entry) << written.failure;
    // The update removes the interrupted entry but leaves the other folder in place.
    EXPECT_FALSE(fs::exists(project / "history" / "20261212-110000"));
    EXPECT_TRUE(fs::exists(project / "history" / "notes"));
    // The digests are those of the bytes copied.
    EXPECT_EQ(written.entry->manifest.bank1Sha256,
              systemSha256(written.entry->folder / "bank1.bin"));
}

} // namespace
} // namespace telvan

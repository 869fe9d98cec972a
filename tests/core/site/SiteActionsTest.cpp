// Check, build and update over several configurations of a site, with a stand-in updater and a
// real ping of this computer's own addresses.
#include "site/SiteActions.h"

#include "GoldenProject.h"
#include "TempDir.h"
#include "base/Clock.h"
#include "system/IcmpEchoClient.h"
#include "system/ProgramRunner.h"
#include "update/JobFile.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class SiteActionsTest : public ::testing::Test
{
protected:
    // Sets up four configurations on this computer. The updater is a script that always exits 0,
    // made executable for its owner.
    void SetUp() override
    {
        // Roof and Twin share one address.
        for (const auto& [name, last] : {std::pair{"Foyer", "1"}, std::pair{"Hall", "2"},
                                         std::pair{"Roof", "3"}, std::pair{"Twin", "3"}})
            addConfiguration(name, last);
        writeFile(dir / "Ethernet_Update", "#!/bin/sh\nexit 0\n");
        fs::permissions(dir / "Ethernet_Update", fs::perms::owner_all);
    }
    // Writes a complete project and sets its device address to 127.0.0.<last>, an address of this
    // computer, so the real ping is answered.
    void addConfiguration(const std::string& name, const std::string& last)
    {
        const fs::path folder = projects / name;
        test::writeGoldenProject(folder);
        test::placeDeviceOnThisComputer(folder, std::stoi(last));
    }
    std::vector<SiteActionResult>
    update(const std::vector<SiteEntry>& entries,
           const std::function<void(std::size_t, const UpdateEvent&)>& onEvent = {},
           std::stop_token stop = {})
    {
        // Updates the entries one device after another with fixed options. The event callback is
        // wrapped so that an empty onEvent is simply not called.
        return updateInTurn(
            entries, site(),
            {.appDir = dir.path(),
             .masterDir = dir.path(),
             .updater = dir / "Ethernet_Update",
             .option = kConfigurationOnly,
             .optionName = "Configuration"},
            {echo, runner, clock}, builtInTexts(),
            [&](std::size_t index, const UpdateEvent& event) {
                if (onEvent)
                    onEvent(index, event);
            },
            stop);
    }
    // Reads the site afresh from PROJECTS, so each call sees what earlier actions wrote.
    Site site() { return readSite(projects, builtInTexts()); }

    test::TempDir dir;
    fs::path projects = dir / "PROJECTS";
    SocketIcmpEchoClient echo;
    SpawnProgramRunner runner;
    SystemClock clock;
};

TEST_F(SiteActionsTest, CheckNamesTheSiteProblemsAndBuildWritesTheImages)
{
    const Site before = site();
    ASSERT_EQ(before.entries.size(), 4u);
    // Foyer's check succeeds, while Roof fails with the shared address as its first detail.
    const SiteActionResult foyer = checkSiteEntry(before.entries[0], before, builtInTexts());
    EXPECT_TRUE(foyer.succeeded);
    EXPECT_TRUE(foyer.result.starts_with("errors: 0, warnings: ")) << foyer.result;
    EXPECT_FALSE(foyer.details.empty());
    const SiteActionResult roof = checkSiteEntry(before.entries[2], before, builtInTexts());
    EXPECT_FALSE(roof.succeeded);
    ASSERT_FALSE(roof.details.empty());
    EXPECT_EQ(roof.details[0], "Roof, Twin: the same device address 127.0.0.3");

    EXPECT_EQ(before.entries[1].images, ImagesState::Missing);
    // Hall had no images; building writes them from its four rules, and the site then reads them
    // as current.
    const SiteActionResult built = buildSiteEntry(before.entries[1], builtInTexts());
    EXPECT_TRUE(built.succeeded);
    EXPECT_EQ(built.result, "built: 4 rules");
    EXPECT_EQ(site().entries[1].images, ImagesState::Current);

    // Hall is replaced by a folder whose only file is an unclosed access file. Building from the
    // old entry still reads the files on disk, fails and names that file.
    fs::remove_all(projects / "Hall");
    fs::create_directories(projects / "Hall");
    writeFile(projects / "Hall" / "ModbusM_SetAccess.xml", "<EtherNetIP_to_Modbus>");
    const SiteActionResult broken = buildSiteEntry(before.entries[1], builtInTexts());
    EXPECT_FALSE(broken.succeeded);
    EXPECT_EQ(broken.result, "not built");
    ASSERT_EQ(broken.details.size(), 1u);
    EXPECT_NE(broken.details[0].find("ModbusM_SetAccess.xml"), std::string::npos);
}

// The question names what changes on each device; an address two configurations share is not
// sent; a stop between devices lets the one under way finish and sends no other.
TEST_F(SiteActionsTest, UpdateInTurnSaysWhatChangesRefusesASharedAddressAndStopsBetweenDevices)
{
    const Site first = site();
    EXPECT_EQ(updateQuestionLine(first.entries[0], builtInTexts()).substr(0, 48),
              "Foyer (127.0.0.1): never sent to this address; w");

    // All four entries are sent in turn. The two with distinct addresses succeed, the two sharing
    // .3 are not sent, and nothing is archived for Roof.
    std::vector<SiteActionResult> results = update(first.entries);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].succeeded) << (results[0].details.empty() ? "" : results[0].details[0]);
    EXPECT_EQ(results[0].result, "updated");
    EXPECT_TRUE(results[1].succeeded);
    for (const std::size_t shared : {2u, 3u}) {
        EXPECT_FALSE(results[shared].succeeded);
        EXPECT_EQ(results[shared].result, "not updated");
        EXPECT_EQ(results[shared].details,
                  std::vector<std::string>{"Roof, Twin: the same device address 127.0.0.3"});
    }
    EXPECT_TRUE(listArchive(projects / "Roof").empty());

    const Site sent = site();
    EXPECT_EQ(updateQuestionLine(sent.entries[0], builtInTexts()).substr(0, 51),
              "Foyer (127.0.0.1): no change since it was last sent");
    std::string parGen = readFile(projects / "Foyer" / "ParGen.xml");
    // The 20 characters replaced are exactly the searched text, turning baudrate 5 into 7, so the
    // question then names Baudrate.
    parGen.replace(parGen.find("<ModbusM_BAUDRATE>5<"), 20, "<ModbusM_BAUDRATE>7<");
    writeFile(projects / "Foyer" / "ParGen.xml", parGen);
    const std::string changed = updateQuestionLine(site().entries[0], builtInTexts());
    EXPECT_NE(changed.find("Baudrate"), std::string::npos) << changed;

    std::stop_source stop;
    std::vector<std::size_t> started;
    // A stop requested at the first device's ping lets that device finish, and the second is never
    // pinged.
    results = update(
        {sent.entries[0], sent.entries[1]},
        [&](std::size_t index, const UpdateEvent& event) {
            if (event.step == UpdateStep::Ping) {
                started.push_back(index);
                stop.request_stop();
            }
        },
        stop.get_token());
    EXPECT_EQ(started, std::vector<std::size_t>{0});
    EXPECT_TRUE(results[0].succeeded);
    EXPECT_EQ(results[1].details, std::vector<std::string>{"not sent: stopped before it"});
    // Hall's single archive entry comes from the first update run, as the stopped run never sent
    // Hall.
    EXPECT_EQ(listArchive(projects / "Hall").size(), 1u);
}

} // namespace
} // namespace telvan

/*
 * Tests how configuration folders are made, found, opened and copied under the PROJECTS folder of
 * a temporary application folder. ProjectFoldersTest runs initFolders in SetUp, so every test
 * starts with the application's folders in place and an AppState pointed at them.
 * createConfiguration and createConfigurationFrom return an empty optional on success, or a
 * Problem whose message the tests compare. New configurations get a ParGen.xml address picked by
 * nextFreeAddress or copyAddress from the addresses the other configurations' ParGen.xml files
 * already hold. ConfigurationCopyTest builds full source configurations to check what a copy keeps
 * and that a refused copy changes nothing.
 */
#include "project/ProjectFolders.h"
#include "files/ParGenFile.h"
#include "lang/AddedTexts.h"

#include "Described.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

class ProjectFoldersTest : public ::testing::Test
{
protected:
    // Creates the folder tree under appDir and points state at it; every test here depends on
    // that.
    void SetUp() override { initFolders(state, appDir.path()); }
    // Counts only the entries directly inside folder, not those in its subfolders.
    std::size_t entriesIn(const fs::path& folder) const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    TempDir appDir;
    AppState state;
};

TEST_F(ProjectFoldersTest, CreatesTheFolderWithBinAndOpensIt)
{
    // Success is an empty optional, and the name's leading and trailing spaces are kept in the
    // folder name.
    ASSERT_EQ(createConfiguration(state, " Hall A "), std::nullopt);
    const fs::path folder = appDir / "PROJECTS" / " Hall A ";
    EXPECT_TRUE(fs::is_directory(folder / "bin"));
    EXPECT_EQ(state.settings.ProjectName, " Hall A "); // used as typed
    EXPECT_EQ(state.ProjectDir, folder);
    EXPECT_EQ(state.ParGenFile, folder / "ParGen.xml");
    // bin, and the communication parameters the editor would show: what the device gets
    EXPECT_EQ(entriesIn(folder), 2u);
    // The written ParGen.xml holds default communication parameters.
    EXPECT_EQ(readParGenFile(folder / "ParGen.xml").values, CommParameters{});
}

// Each new configuration starts at the next address of the default subnet that no other holds,
// so that converters made one after the other do not collide.
TEST_F(ProjectFoldersTest, ANewConfigurationTakesTheNextFreeAddress)
{
    // Reads back the address a configuration's ParGen.xml holds.
    const auto addressOf = [&](const char* name) {
        return readParGenFile(appDir / "PROJECTS" / name / "ParGen.xml").values.ip;
    };
    ASSERT_EQ(createConfiguration(state, "Hall 1"), std::nullopt);
    ASSERT_EQ(createConfiguration(state, "Hall 2"), std::nullopt);
    // Bar is written by hand at .7, so the search must read every ParGen.xml under PROJECTS: Hall
    // 3 skips .7 and gets .8.
    CommParameters taken;
    taken.ip = {"192", "168", "0", "7"};
    fs::create_directories(appDir / "PROJECTS" / "Bar");
    ASSERT_TRUE(writeParGenFile(appDir / "PROJECTS" / "Bar" / "ParGen.xml", taken));
    ASSERT_EQ(createConfiguration(state, "Hall 3"), std::nullopt);
    EXPECT_EQ(addressOf("Hall 1"), (std::array<std::string, 4>{"192", "168", "0", "5"}));
    EXPECT_EQ(addressOf("Hall 2"), (std::array<std::string, 4>{"192", "168", "0", "6"}));
    EXPECT_EQ(addressOf("Hall 3"), (std::array<std::string, 4>{"192", "168", "0", "8"}));
    // Past the subnet's last host there is none left: the start is given back.
    EXPECT_EQ(nextFreeAddress(appDir / "PROJECTS", {"192", "168", "0", "255"},
                              {"255", "255", "255", "0"}),
              (std::array<std::string, 4>{"192", "168", "0", "255"}));
}

TEST_F(ProjectFoldersTest, RefusesEmptyExistingAndCaseVariantNames)
{
    // An existing folder named Stage makes every case variant of that name taken too.
    fs::create_directory(appDir / "PROJECTS" / "Stage");
    // 107 marks an empty name and 106 a name already in use; neither opens a project or adds a
    // folder.
    EXPECT_EQ(test::messageNumber(createConfiguration(state, "")), 107);
    EXPECT_EQ(test::messageNumber(createConfiguration(state, "Stage")), 106);
    EXPECT_EQ(test::messageNumber(createConfiguration(state, "STAGE")), 106);
    EXPECT_EQ(test::messageNumber(createConfiguration(state, "stage")), 106);
    EXPECT_FALSE(state.projectOpen());
    EXPECT_EQ(entriesIn(appDir / "PROJECTS"), 1u);
}

// A file where the folder would go once gave "directory already exists".
TEST_F(ProjectFoldersTest, AFileInTheWayIsAFailedCreationNotAnExistingFolder)
{
    // A plain file named Site sits where the folder would be made.
    writeFile(appDir / "PROJECTS" / "Site", "a file");
    const std::optional<Problem> inTheWay = createConfiguration(state, "Site");
    EXPECT_EQ(test::messageNumber(inTheWay), static_cast<int>(Msg::FolderNotCreated));
    EXPECT_NE(inTheWay->value.find("a file of that name stands in its place"), std::string::npos);
    EXPECT_FALSE(state.projectOpen());
    // The file is left untouched.
    EXPECT_TRUE(fs::is_regular_file(appDir / "PROJECTS" / "Site"));

    // The system's reason, not "the name is not valid".
    const std::optional<Problem> tooLong = createConfiguration(state, std::string(300, 'n'));
    EXPECT_EQ(test::messageNumber(tooLong), static_cast<int>(Msg::FolderNotCreated));
    EXPECT_NE(tooLong->value.find("File name too long"), std::string::npos);
    // Root ignores permission bits, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        fs::permissions(appDir / "PROJECTS", fs::perms::owner_write, fs::perm_options::remove);
        const std::optional<Problem> readOnly = createConfiguration(state, "Hall");
        // Write permission is given back at once so the temporary folder can still be removed.
        fs::permissions(appDir / "PROJECTS", fs::perms::owner_write, fs::perm_options::add);
        EXPECT_NE(readOnly->value.find("Permission denied"), std::string::npos);
    }
}

TEST_F(ProjectFoldersTest, HostileNamesCreateNothingOutsideProjects)
{
    // Each name would leave PROJECTS, split into a path, hold a control character or invalid
    // UTF-8, or is blank or option-like; all must get 105.
    const std::string hostile[] = {".",    "..",        "../escape",      "a/b",      "a\\b",
                                   "/abs", "tab\there", "line\nbreak",    "bell\x07", "del\x7F",
                                   "   ",  "-rf",       "bad\xC0\x80utf8"};
    for (const std::string& name : hostile) {
        EXPECT_EQ(test::messageNumber(createConfiguration(state, name)), 105) << name;
        EXPECT_FALSE(state.projectOpen()) << name;
    }
    // Not even a partial folder is left in PROJECTS.
    EXPECT_EQ(entriesIn(appDir / "PROJECTS"), 0u);
    EXPECT_EQ(entriesIn(appDir.path()), 4u); // MASTER, PROJECTS, LANGUAGE, PROFILES
}

TEST_F(ProjectFoldersTest, ListsFoldersOnlyAndSearchesIgnoringCase)
{
    fs::create_directory(appDir / "PROJECTS" / "ABC");
    fs::create_directory(appDir / "PROJECTS" / "Other");
    writeFile(appDir / "PROJECTS" / "notes.txt", "x");
    // Directory iteration order is unspecified, hence the sort before comparing; notes.txt is left
    // out because only folders are listed.
    std::vector<std::string> names = Load_Existing_Configuration(state.ProjectsDir);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"ABC", "Other"}));
    // The search ignores case and returns an index, or -1 when no name matches whole: "AB" is only
    // a prefix of "ABC".
    EXPECT_EQ(Search_Open_Conf(names, "abc"), Search_Open_Conf(names, "ABC"));
    EXPECT_GE(Search_Open_Conf(names, "Abc"), 0);
    EXPECT_EQ(Search_Open_Conf(names, "AB"), -1);
    EXPECT_EQ(Search_Open_Conf({}, ""), -1);
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(Load_Existing_Configuration(appDir / "missing").empty());
}

TEST_F(ProjectFoldersTest, OpeningAndTheActiveName)
{
    EXPECT_EQ(activeConfigurationName(state), "");
    // Abc has no folder, yet opening still sets ProjectDir and the active name.
    openConfiguration(state, "Abc");
    EXPECT_EQ(state.ProjectDir, appDir / "PROJECTS" / "Abc");
    EXPECT_EQ(activeConfigurationName(state), "Abc");
    // An empty name closes the project and clears the access file path along with it.
    openConfiguration(state, "");
    EXPECT_FALSE(state.projectOpen());
    EXPECT_TRUE(state.ModbusMAccessFile.empty());
}

TEST_F(ProjectFoldersTest, RestoringNeverLeavesProjects)
{
    // Each name points above PROJECTS, at PROJECTS itself or at an absolute path; restoring
    // refuses it and leaves the setting as it was.
    for (const char* name : {"..", "../PROJECTS", "/tmp", "."}) {
        state.settings.ProjectName = name;
        EXPECT_FALSE(restoreLastConfiguration(state)) << name;
        EXPECT_EQ(state.settings.ProjectName, name);
    }
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Shares the base fixture's folders and state, adding helpers that build complete source
// configurations.
class ConfigurationCopyTest : public ProjectFoldersTest
{
protected:
    // A configuration of the site at `address`, with a rule and a default of its own, built
    // images and an update record.
    fs::path makeSource(const std::string& name, const std::array<std::string, 4>& address)
    {
        const fs::path folder = appDir / "PROJECTS" / name;
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "history");
        CommParameters parameters;
        // Each source gets its own address and a timeout of 750, so a copy that kept the address
        // or lost the timeout shows up.
        parameters.ip = address;
        parameters.timeout = "750";
        EXPECT_TRUE(writeParGenFile(folder / "ParGen.xml", parameters));
        writeFile(folder / "DMX_Default_Values.xml",
                  "<DMX_Default_Values><Row Default_Value=\"42\" Mnemonic=\"Haze\"/>"
                  "</DMX_Default_Values>");
        writeFile(folder / "ModbusM_SetAccess.xml", kAccess);
        // The bin image and the history record must not be carried into a copy.
        writeFile(folder / "bin" / "bank1.bin", "old image");
        writeFile(folder / "history" / "2026-12-01.json", "{}");
        return folder;
    }
    std::array<std::string, 4> addressOf(const std::string& name) const
    {
        return readParGenFile(appDir / "PROJECTS" / name / "ParGen.xml").values.ip;
    }

    // One Read rule for slave 3 and an empty Write section; a copy must keep these bytes exactly.
    static constexpr const char* kAccess =
        "<EtherNetIP_to_Modbus><Modbus_Read><row Enable=\"Y\" Slave_ID=\"3\" Type=\"Coil Status\" "
        "Address=\"1\" NPoint=\"1\" PollTime=\"100\" MaxError=\"0\"/></Modbus_Read>"
        "<Modbus_Write/></EtherNetIP_to_Modbus>";
};

// The next converter is made from the last one: its files, its settings and rules, at the next
// address of its subnet that no configuration holds, without the images or the history.
TEST_F(ConfigurationCopyTest, ACopyTakesTheFilesAndTheNextFreeAddressOfTheSourcesSubnet)
{
    const fs::path source = makeSource("Hall 1", {"10", "0", "0", "20"});
    makeSource("Hall 2", {"10", "0", "0", "21"});
    makeSource("Hall 3", {"10", "0", "0", "23"});
    // Hall 1 at .20 and Hall 2 at .21 are taken, so the first free address after the source is
    // .22, before Hall 3's .23.
    EXPECT_EQ(copyAddress(state.ProjectsDir, source),
              (std::array<std::string, 4>{"10", "0", "0", "22"}));
    ASSERT_EQ(createConfigurationFrom(state, "Hall 4", source), std::nullopt);
    const fs::path copy = appDir / "PROJECTS" / "Hall 4";
    EXPECT_EQ(state.ProjectDir, copy);
    EXPECT_EQ(addressOf("Hall 4"), (std::array<std::string, 4>{"10", "0", "0", "22"}));
    EXPECT_EQ(readParGenFile(copy / "ParGen.xml").values.timeout, "750");
    EXPECT_EQ(test::readFile(copy / "ModbusM_SetAccess.xml"), kAccess);
    EXPECT_EQ(test::readFile(copy / "DMX_Default_Values.xml"),
              test::readFile(source / "DMX_Default_Values.xml"));
    EXPECT_TRUE(fs::is_directory(copy / "bin"));
    EXPECT_EQ(entriesIn(copy / "bin"), 0u);
    EXPECT_FALSE(fs::exists(copy / "history"));
    // The next copy skips the address just given; at the subnet's end it wraps to its start.
    EXPECT_EQ(copyAddress(state.ProjectsDir, source),
              (std::array<std::string, 4>{"10", "0", "0", "24"}));
    const fs::path last = makeSource("Edge", {"10", "0", "0", "254"});
    // From .254 there is no higher free host in the subnet, so the search wraps to .1.
    EXPECT_EQ(copyAddress(state.ProjectsDir, last),
              (std::array<std::string, 4>{"10", "0", "0", "1"}));
    // An address typed in its place is taken, when the device can take it.
    ASSERT_EQ(createConfigurationFrom(state, "Hall 5", source,
                                      std::array<std::string, 4>{"10", "0", "0", "99"}),
              std::nullopt);
    EXPECT_EQ(addressOf("Hall 5"), (std::array<std::string, 4>{"10", "0", "0", "99"}));
}

// A copy that cannot be made leaves nothing behind and keeps the open configuration.
TEST_F(ConfigurationCopyTest, ARefusedCopyLeavesNothingBehind)
{
    const fs::path source = makeSource("Hall 1", {"10", "0", "0", "20"});
    openConfiguration(state, "Hall 1");
    // Runs one refused copy and checks that the open configuration and the folder list are
    // unchanged. It returns Msg{} when nothing was refused, which then fails the comparison.
    const auto refused = [&](const std::string& name,
                             const std::optional<std::array<std::string, 4>>& address) {
        const std::optional<Problem> problem =
            createConfigurationFrom(state, name, source, address);
        EXPECT_EQ(state.ProjectDir, source);
        EXPECT_EQ(Load_Existing_Configuration(state.ProjectsDir),
                  std::vector<std::string>{"Hall 1"});
        return problem ? problem->message : Msg{};
    };
    // Names clash ignoring case, so "hall 1" is taken.
    EXPECT_EQ(refused("hall 1", std::nullopt), Msg::ConfigurationNameExists);
    EXPECT_EQ(refused("../x", std::nullopt), Msg::ConfigurationNameInvalid);
    // An octet of 300 is above 255 and is refused.
    EXPECT_EQ(refused("Hall 2", std::array<std::string, 4>{"10", "0", "0", "300"}),
              Msg::ParGenAddressOctet);
    // A source whose access file is cut short fails to load, with the same message that loading it
    // directly gives.
    writeFile(source / "ModbusM_SetAccess.xml", "<EtherNetIP_to_Modbus><Modbus_Read>");
    EXPECT_EQ(refused("Hall 2", std::nullopt), loadProblem({FileRead::Malformed, ""}, "").message);
}

} // namespace
} // namespace telvan

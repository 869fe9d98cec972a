// Where the program keeps its files: portable, installed under a prefix, or one data folder.
#include "app/AppState.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>

#include <pwd.h>
#include <unistd.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds a fake prefix inside a temporary root and resolves locations against a map of environment
// variables rather than the real environment.
class DataLocationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A program folder with share/telvan-dmx/LANGUAGE above it is the installed layout. HOME
        // points inside the temporary root, so the folders derived from it stay there too.
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "telvan-dmx" / "LANGUAGE");
        variables["HOME"] = (root / "home").string();
    }
    DataLocations resolve(const fs::path& programDir,
                          std::optional<fs::path> option = std::nullopt) const
    {
        return resolveDataLocations(programDir, option, [this](const char* name) {
            // A name missing from the map reads as unset (nullopt), so erasing a key unsets that
            // variable.
            const auto found = variables.find(name);
            return found == variables.end() ? std::nullopt
                                            : std::optional<std::string>(found->second);
        });
    }

    TempDir root;
    fs::path prefix = root / "usr";
    std::map<std::string, std::string> variables;
};

TEST_F(DataLocationsTest, InstalledUnderAPrefixUsesTheXdgFolders)
{
    DataLocations installed = resolve(prefix / "bin");
    EXPECT_EQ(installed.mode, DataMode::Installed);
    EXPECT_EQ(installed.dataDir, root / "home/.local/share/telvan-dmx");
    EXPECT_EQ(installed.configDir, root / "home/.config/telvan-dmx");
    EXPECT_EQ(installed.shippedLanguageDir, prefix / "share/telvan-dmx/LANGUAGE");
    EXPECT_EQ(installed.shippedProfileDir, prefix / "share/telvan-dmx/PROFILES");
    EXPECT_EQ(installed.programDir, prefix / "bin");

    // An absolute XDG_DATA_HOME replaces ~/.local/share. A relative XDG_CONFIG_HOME is passed
    // over, and the config folder falls back to HOME.
    variables["XDG_DATA_HOME"] = "/srv/data";
    variables["XDG_CONFIG_HOME"] = "relative/is/ignored";
    installed = resolve(prefix / "bin");
    EXPECT_EQ(installed.dataDir, fs::path("/srv/data/telvan-dmx"));
    EXPECT_EQ(installed.configDir, root / "home/.config/telvan-dmx");
}

// Without HOME (a service, env -i) the home folder comes from the password database.
TEST_F(DataLocationsTest, WithoutHomeTheUsersHomeFolderIsTaken)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user && user->pw_dir);
    // An empty HOME and an unset HOME both fall back to the current user's entry in the password
    // database.
    for (const char* home : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (home)
            variables["HOME"] = home;
        else
            variables.erase("HOME");
        const DataLocations installed = resolve(prefix / "bin");
        EXPECT_EQ(installed.dataDir, fs::path(user->pw_dir) / ".local/share/telvan-dmx");
        EXPECT_EQ(installed.configDir, fs::path(user->pw_dir) / ".config/telvan-dmx");
    }
}

TEST_F(DataLocationsTest, PortableBesideTheExecutable)
{
    // A build tree: no share folder above it.
    fs::create_directories(root / "build/src/ui");
    // With no share/telvan-dmx above the program folder, data lives beside the executable and
    // shipped profiles come from SHIPPED_PROFILES next to it.
    EXPECT_EQ(resolve(root / "build/src/ui").mode, DataMode::Portable);
    EXPECT_EQ(resolve(root / "build/src/ui").dataDir, root / "build/src/ui");
    EXPECT_EQ(resolve(root / "build/src/ui").shippedProfileDir,
              root / "build/src/ui/SHIPPED_PROFILES");
    // An unpacked folder under a prefix with its settings or its configurations beside it.
    test::writeFile(prefix / "bin" / "Telvan.xml", "");
    // Telvan.xml beside the program makes the layout portable even though a share folder exists
    // above it.
    EXPECT_EQ(resolve(prefix / "bin").mode, DataMode::Portable);
    fs::remove(prefix / "bin" / "Telvan.xml");
    // A PROJECTS folder does the same once the settings file is gone.
    fs::create_directory(prefix / "bin" / "PROJECTS");
    const DataLocations portable = resolve(prefix / "bin");
    EXPECT_EQ(portable.mode, DataMode::Portable);
    EXPECT_EQ(portable.configDir, prefix / "bin");
    // This portable layout offers no shipped language folder, yet profiles still come from the
    // share folder.
    EXPECT_TRUE(portable.shippedLanguageDir.empty());
    EXPECT_EQ(portable.shippedProfileDir, prefix / "share/telvan-dmx/PROFILES");
}

TEST_F(DataLocationsTest, ADataFolderHoldsEverythingAndTheOptionWins)
{
    // kDataDirVariable selects the data-folder mode, in which data and settings share that one
    // folder.
    variables[kDataDirVariable] = (root / "from-env").string();
    DataLocations chosen = resolve(prefix / "bin");
    EXPECT_EQ(chosen.mode, DataMode::DataFolder);
    EXPECT_EQ(chosen.dataDir, root / "from-env");
    EXPECT_EQ(chosen.configDir, root / "from-env");
    // The shipped languages are still offered.
    EXPECT_EQ(chosen.shippedLanguageDir, prefix / "share/telvan-dmx/LANGUAGE");
    EXPECT_EQ(chosen.shippedProfileDir, prefix / "share/telvan-dmx/PROFILES");
    // The option passed to resolve wins over the variable.
    chosen = resolve(prefix / "bin", root / "site-12");
    EXPECT_EQ(chosen.dataDir, root / "site-12");
}

TEST_F(DataLocationsTest, FoldersAreCreatedAndOnesThatCannotBeAreNamed)
{
    AppState state;
    DataLocations locations = resolve(prefix / "bin");
    // An empty problem list means every folder could be made.
    EXPECT_TRUE(initFolders(state, locations).empty());
    for (const char* folder : {"PROJECTS", "MASTER", "LANGUAGE", "PROFILES"})
        EXPECT_TRUE(fs::is_directory(locations.dataDir / folder)) << folder;
    EXPECT_TRUE(fs::is_directory(locations.configDir));
    EXPECT_EQ(state.settingsFile(), locations.configDir / "Telvan.xml");
    // The user's language folder is searched before the shipped one.
    EXPECT_EQ(state.languageFolders(), (std::vector<fs::path>{locations.dataDir / "LANGUAGE",
                                                              locations.shippedLanguageDir}));

    test::writeFile(root / "blocked", "a file where a folder should be");
    // With a regular file at dataDir, no subfolder can be made. Four problems come back, and the
    // first names MASTER and carries a reason.
    locations.dataDir = root / "blocked";
    const std::vector<FolderProblem> problems = initFolders(state, locations);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].folder, root / "blocked" / "MASTER");
    EXPECT_FALSE(problems[0].reason.empty());
}

} // namespace
} // namespace telvan

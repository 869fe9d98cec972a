// Every save against a full file system: each reports the failure and leaves the previous file
// byte for byte as it was. Runs in a mount namespace of its own with a small tmpfs (root only).
#include "app/SettingsFile.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"
#include "image/DeviceImages.h"
#include "update/JobFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// One save under test: its files are snapshotted before the save on the full disk and compared
// with the snapshot afterwards.
struct SaveCase
{
    const char* name;
    std::vector<fs::path> files;          // what the save writes
    std::function<bool(bool newer)> save; // writes the old (false) or the new (true) version
};

// Returns the number of cases that failed; reports each on stderr.
int runCases(const fs::path& root)
{
    // Everything lives under `root`, the small tmpfs. The project folder P gets the bin folder
    // that the image save writes into.
    const fs::path project = root / "P";
    fs::create_directories(project / "bin");
    CommParameters newer;
    newer.dmxChannels = "24";
    // The new versions are made large, with 512 DMX rows with long mnemonics, 200 filled read rows
    // and a 2000-character project name, so they need space a full disk lacks.
    std::vector<DmxChannelRow> rows(512, {"7", "a long enough mnemonic to need new space"});
    AccessTables tables = blankAccessTables();
    for (int row = 1; row <= 200; ++row)
        for (int column = 2; column < 14; ++column)
            tables.read.set(column, row, "value " + std::to_string(row));
    // Built from a project that has no source files yet. The images case writes these same images
    // both times, because its lambda ignores the flag.
    const DeviceImages empty = buildImages(project).images;
    const std::vector<SaveCase> cases = {
        {"settings",
         {root / "Telvan.xml"},
         [&](bool n) {
             Settings settings;
             settings.ProjectName = n ? std::string(2000, 'n') : "old";
             return writeSettingsFile(root / "Telvan.xml", settings);
         }},
        {"ParGen.xml",
         {project / "ParGen.xml"},
         [&](bool n) {
             return writeParGenFile(project / "ParGen.xml", n ? newer : CommParameters{});
         }},
        {"DMX_Default_Values.xml",
         {project / "DMX_Default_Values.xml"},
         [&](bool n) {
             return writeDmxDefaultsFile(project / "DMX_Default_Values.xml",
                                         n ? rows : std::vector<DmxChannelRow>(4));
         }},
        {"ModbusM_SetAccess.xml",
         {project / "ModbusM_SetAccess.xml"},
         [&](bool n) {
             return writeModbusAccessFile(project / "ModbusM_SetAccess.xml",
                                          n ? tables : blankAccessTables());
         }},
        {"images",
         {project / "bin" / "bank1.bin", project / "bin" / "bank2.bin"},
         [&](bool) { return !writeDeviceImages(project, empty).has_value(); }},
        {"Ethernet_Update.xml",
         {root / "Ethernet_Update.xml"},
         [&](bool n) {
             UpdateJob job{"192.168.2.205", n ? kFirmwareAndConfiguration : kFirmwareOnly, true,
                           root / "MASTER", project};
             return Compile_XML_Parameter_New_Boot(root / "Ethernet_Update.xml", job);
         }},
    };
    int failures = 0;
    for (const SaveCase& save : cases) {
        // The old version must first be saved on a disk with room, so there is a file to protect.
        if (!save.save(false)) {
            std::cerr << save.name << ": the first save failed\n";
            ++failures;
            continue;
        }
        std::vector<std::string> before;
        for (const fs::path& file : save.files)
            before.push_back(readFile(file));
        // Fills the tmpfs just for the new save and frees it right after, before the files are
        // compared.
        test::fillDisk(root);
        const bool saved = save.save(true);
        test::unfillDisk(root);
        if (saved) {
            std::cerr << save.name << ": a save on a full file system reported success\n";
            ++failures;
        }
        for (std::size_t file = 0; file < save.files.size(); ++file)
            if (readFile(save.files[file]) != before[file]) {
                std::cerr << save.name << ": " << save.files[file] << " changed\n";
                ++failures;
            }
        // Counts the entries in the folder of the case's first file. The most any of these folders
        // holds is 4, which is the project folder with bin and its three XML files, so any more
        // means the save left a file behind.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(save.files[0].parent_path()))
            ++entries;
        if (entries > 4) {
            std::cerr << save.name << ": a temporary file was left behind\n";
            ++failures;
        }
    }
    return failures;
}

TEST(FullDiskTest, EverySaveFailsCleanlyOnAFullFileSystem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs in a mount namespace of its own";
    test::TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child, a mount namespace of its own is made and / is remounted recursively
        // private, so the tmpfs does not propagate outside. A 512 KiB tmpfs then goes over the
        // temporary folder; exit code 77 means any of these steps failed.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=512k") != 0)
            _exit(77);
        // The failure count is capped at 76 so it can never read as 77, the skip code.
        _exit(std::min(runCases(dir.path()), 76));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed badly (see the lines above)";
}

} // namespace
} // namespace telvan

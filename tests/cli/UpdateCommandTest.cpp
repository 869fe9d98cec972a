// telvan-cli update against stand-in updaters, over a real ping of this machine.
#include "CliRun.h"

#include "GoldenProject.h"
#include "TempDir.h"
#include "base/FolderLock.h"
#include "update/UpdateArchive.h"

#include "system/ProgramRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Each test gets its own data folder through TELVAN_DATA_DIR, with a "Hall" configuration made by
// "new" and then overwritten with the golden project.
class UpdateCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable has to be set before "new" runs, so that the configuration is created under
        // this test's data folder.
        setenv("TELVAN_DATA_DIR", data.c_str(), 1);
        ASSERT_EQ(test::run({"new", "Hall"}).code, 0);
        test::writeGoldenProject(hall);
    }
    void TearDown() override { unsetenv("TELVAN_DATA_DIR"); }
    // Writes a shell script in place of the updater. It runs the given shell lines, then exits
    // with the given code. owner_all makes it executable.
    void updaterExits(int code, const std::string& says = "")
    {
        writeFile(data / "Ethernet_Update",
                  "#!/bin/sh\n" + says + "exit " + std::to_string(code) + "\n");
        fs::permissions(data / "Ethernet_Update", fs::perms::owner_all);
    }
    test::CliRun update(std::vector<std::string> more)
    {
        std::vector<std::string> arguments = {"update", "Hall", "--address", "127.0.0.1"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::ostringstream out, err;
        std::istringstream input;
        const int code = cli::run(arguments, out, err, input, false);
        return {code, out.str(), err.str()};
    }

    // dir is declared before data and hall, and members are initialized in that order. So both
    // paths are built from an existing temporary folder.
    test::TempDir dir;
    fs::path data = dir / "data";
    fs::path hall = data / "PROJECTS" / "Hall";
};

TEST_F(UpdateCommandTest, EachStepIsSaidAndTheExitCodeIsTheUpdaters)
{
    // The updater's standard error is kept and said, its last 16 KiB.
    updaterExits(3, "head -c 20000 /dev/zero | tr '\\0' x >&2\n"
                    "printf '\\ndevice did not answer\\033\\n' >&2\n");
    const test::CliRun failed = update({"--yes"});
    EXPECT_EQ(failed.code, 1) << failed.err;
    EXPECT_NE(failed.out.find("updater_ended: failed: updater exit code 3"), std::string::npos)
        << failed.out;
    // The escape byte is printed as the text \x1B, not passed through raw.
    EXPECT_NE(failed.out.find("\nupdater: device did not answer\\x1B\nnot updated"),
              std::string::npos)
        << failed.out.substr(failed.out.size() - 200);
    // Fewer x characters than kProgramOutputKept survive, but not much fewer. This shows that only
    // the tail of the 20000 was kept.
    const std::size_t xs = std::count(failed.out.begin(), failed.out.end(), 'x');
    EXPECT_GT(xs, telvan::kProgramOutputKept - 64);
    EXPECT_LT(xs, telvan::kProgramOutputKept);
    // The job file for the updater was written with the device address even though the update
    // failed.
    EXPECT_NE(readFile(data / "Ethernet_Update.xml").find("<IP_Address_Dev>127.0.0.1<"),
              std::string::npos);

    updaterExits(0);
    const test::CliRun done = update({"--yes", "--json", "--read-back"});
    ASSERT_EQ(done.code, 0) << done.err;
    std::istringstream lines(done.out);
    std::vector<std::string> steps;
    nlohmann::json summary;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json object = nlohmann::json::parse(line);
        if (object.contains("summary"))
            summary = object["summary"];
        else
            steps.push_back(object["step"]);
    }
    // The steps come in this order on success, and the summary line is told apart by its "summary"
    // key.
    EXPECT_EQ(steps, (std::vector<std::string>{"built", "ping", "job_file", "archived",
                                               "updater_started", "updater_ended"}));
    EXPECT_TRUE(summary["succeeded"].get<bool>());
    EXPECT_EQ(summary["exit_code"], 0);
    EXPECT_EQ(summary["bank1_sha256"], sha256Hex(readFile(hall / "bin" / "bank1.bin")));
    const std::vector<ArchiveEntry> entries = listArchive(hall);
    // Both the failed and the successful update were archived. The newest one, which exited with
    // 0, comes first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(summary["archive"], entries[0].folder.string());
    EXPECT_EQ(entries[0].manifest.updaterExitCode, 0);
    EXPECT_EQ(entries[1].manifest.updaterExitCode, 3);
    EXPECT_TRUE(entries[0].manifest.readBack);
    // With --read-back the archive also holds a bank2.bin equal to the configuration's own.
    EXPECT_EQ(readFile(entries[0].folder / "bank2.bin"), readFile(hall / "bin" / "bank2.bin"));
}

TEST_F(UpdateCommandTest, NothingIsDoneWhenItIsRefused)
{
    // Another program holds the configuration.
    updaterExits(0);
    {
        std::string busy;
        // Holding the configuration's folder lock makes the update fail at its first step. The
        // lock is released when this block ends.
        const std::optional<FolderLock> held = FolderLock::tryLock(hall, busy);
        ASSERT_TRUE(held);
        const test::CliRun locked = update({"--yes"});
        EXPECT_EQ(locked.code, 2);
        EXPECT_NE(locked.out.find("built: failed: Another program"), std::string::npos)
            << locked.out;
    }
    // Warnings, with standard input that is no terminal and no --yes.
    const test::CliRun unasked = update({});
    EXPECT_EQ(unasked.code, 2);
    EXPECT_NE(unasked.err.find("add --yes"), std::string::npos) << unasked.err;
    // An error in the configuration.
    std::string defaults = readFile(hall / "DMX_Default_Values.xml");
    // Replaces the first "30", quotes included, with "300", which the checks report as an error in
    // row 5.
    defaults.replace(defaults.find("\"30\""), 4, "\"300\"");
    writeFile(hall / "DMX_Default_Values.xml", defaults);
    const test::CliRun errors = update({"--yes"});
    EXPECT_EQ(errors.code, 2);
    EXPECT_NE(errors.err.find("error: DMX_Default_Values.xml row 5"), std::string::npos)
        << errors.err;
    // No updater, an option nobody knows, an address that is none.
    fs::remove(data / "Ethernet_Update");
    const test::CliRun missing = update({"--yes"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("Ethernet_Update is missing. Put it into " + data.string()),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(update({"--option", "Everything"}).code, 2);
    // "10.0.0" has only three parts and is refused as an address.
    EXPECT_EQ(test::run({"update", "Hall", "--address", "10.0.0"}).code, 2);
    // None of the refused updates above created a history folder or a job file.
    EXPECT_FALSE(fs::exists(hall / "history"));
    EXPECT_FALSE(fs::exists(data / "Ethernet_Update.xml"));
}

// Nothing outside the configuration's folder is removed or written: a history that is a link
// stops the update before anything is sent.
TEST_F(UpdateCommandTest, AHistoryThatIsALinkIsRefused)
{
    updaterExits(0);
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere / "20260101-000000");
    writeFile(elsewhere / "20260101-000000" / "notes.txt", "mine");
    // The configuration's history folder is a symbolic link to a folder outside it, which holds
    // one dated entry with a file.
    fs::create_directory_symlink(elsewhere, hall / "history");
    const test::CliRun linked = update({"--yes"});
    EXPECT_EQ(linked.code, 2);
    EXPECT_NE(linked.err.find((hall / "history").string() + " is a link"), std::string::npos)
        << linked.err;
    EXPECT_EQ(readFile(elsewhere / "20260101-000000" / "notes.txt"), "mine");
    // The linked folder still holds exactly its one entry, and its file is unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(data / "Ethernet_Update.xml"));
}

// An update restarts the device: without --yes and without a terminal to ask on, nothing is
// sent, warnings or none; a refusal says only the refusal.
TEST_F(UpdateCommandTest, WithoutYesAndWithoutATerminalNothingIsSent)
{
    updaterExits(0);
    ASSERT_EQ(test::run({"new", "Quiet"}).code, 0);
    std::ostringstream out, err;
    std::istringstream input;
    // A fresh configuration without --yes is refused before anything is written. Its history
    // folder is never created.
    EXPECT_EQ(cli::run({"update", "Quiet", "--address", "127.0.0.1"}, out, err, input, false), 2);
    EXPECT_NE(err.str().find("add --yes to update"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(data / "PROJECTS" / "Quiet" / "history"));

    std::string busy;
    const std::optional<FolderLock> held = FolderLock::tryLock(hall, busy);
    ASSERT_TRUE(held);
    const test::CliRun locked = update({"--yes"});
    EXPECT_EQ(locked.code, 2);
    // A refusal caused by the lock prints no checksum, only the refusal itself.
    EXPECT_EQ(locked.out.find("checksum"), std::string::npos) << locked.out;
}

// Two updates at once: the second waits for the first to end with the updater before it writes
// the job file the updater reads.
TEST_F(UpdateCommandTest, ASecondUpdateWaitsForTheJobFile)
{
    updaterExits(0);
    std::string busy;
    // The test holds the lock on the updater's job file, as another update would.
    std::optional<FolderLock> jobFile =
        FolderLock::tryLockFile(data / "Ethernet_Update.lock", busy);
    ASSERT_TRUE(jobFile) << busy;
    std::jthread first([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // After 400 ms the lock is released by destroying the held FolderLock. Until then the
        // update has to wait.
        jobFile.reset();
    });
    const test::CliRun second = update({"--yes", "--json"});
    EXPECT_EQ(second.code, 0) << second.err;
    std::vector<std::string> steps;
    std::istringstream lines(second.out);
    for (std::string line; std::getline(lines, line);)
        if (const nlohmann::json object = nlohmann::json::parse(line); object.contains("step"))
            steps.push_back(object["step"]);
    // The "waiting" step appears between ping and job_file, because the update waited for the
    // lock.
    EXPECT_EQ(steps, (std::vector<std::string>{"built", "ping", "waiting", "job_file", "archived",
                                               "updater_started", "updater_ended"}));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Three devices in turn, the second's updater failing: the first and the third are sent and
// recorded, and the results say which failed.
TEST_F(UpdateCommandTest, SeveralDevicesInTurnOneFailingDoesNotStopTheOthers)
{
    // Foyer and Roof start as recursive copies of Hall, so all three are complete configurations.
    for (const char* name : {"Foyer", "Roof"}) {
        fs::copy(hall, data / "PROJECTS" / name, fs::copy_options::recursive);
    }
    const auto setAddress = [&](const char* name, const char* last) {
        // Sets the device address in ParGen.xml to 127.0.0.N. If an expected octet text is
        // missing, find returns npos and replace throws std::out_of_range.
        std::string parGen = readFile(data / "PROJECTS" / name / "ParGen.xml");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"<Ethernet_IP1>10<", "<Ethernet_IP1>127<"},
              {"<Ethernet_IP2>20<", "<Ethernet_IP2>0<"},
              {"<Ethernet_IP3>30<", "<Ethernet_IP3>0<"},
              {"<Ethernet_IP4>40<", std::string("<Ethernet_IP4>") + last + "<"}})
            parGen.replace(parGen.find(from), from.size(), to);
        writeFile(data / "PROJECTS" / name / "ParGen.xml", parGen);
    };
    setAddress("Hall", "1");
    setAddress("Foyer", "2");
    setAddress("Roof", "3");
    writeFile(data / "Ethernet_Update",
              "#!/bin/sh\ngrep -q '<IP_Address_Dev>127.0.0.2<' \"$(dirname \"$0\")/"
              "Ethernet_Update.xml\" && exit 3\nexit 0\n");
    fs::permissions(data / "Ethernet_Update", fs::perms::owner_all);

    std::ostringstream out, err;
    std::istringstream input;
    const int code =
        cli::run({"update", "Hall", "Foyer", "Roof", "--yes", "--json"}, out, err, input, false);
    // One failed device makes the whole command exit with 1. The other devices are still updated.
    EXPECT_EQ(code, 1) << err.str();
    std::string last;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        last = line;
    const nlohmann::json results = nlohmann::json::parse(last)["results"];
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["succeeded"], true);
    EXPECT_EQ(results[1]["configuration"], "Foyer");
    EXPECT_EQ(results[1]["succeeded"], false);
    EXPECT_EQ(results[2]["succeeded"], true);
    for (const auto& [name, exitCode] :
         {std::pair{"Hall", 0}, std::pair{"Foyer", 3}, std::pair{"Roof", 0}}) {
        // Each configuration has exactly one archive entry, which records its own updater's exit
        // code.
        const std::vector<ArchiveEntry> entries = listArchive(data / "PROJECTS" / name);
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].manifest.updaterExitCode, exitCode) << name;
    }

    // --address cannot be combined with more than one configuration.
    const test::CliRun refused = test::run({"update", "Hall", "Foyer", "--address", "127.0.0.1"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--address names one device"), std::string::npos);
}

} // namespace
} // namespace telvan

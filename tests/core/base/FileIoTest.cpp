/*
 * Checks the base-layer file helpers. writeFileAtomically reports a failure text, and
 * readRegularFile returns FileBytes with a status, a reason and the bytes read. Special entries
 * such as FIFOs, devices, sockets, folders and symlink loops are told apart from regular files and
 * report Unreadable with an empty byte string. Dangling links count as Missing, and links to
 * regular files are followed.
 */
#include "base/FileIo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(FileIoTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir;
    writeFile(dir / "a.xml", "old contents that are longer");
    ASSERT_TRUE(writeFileAtomically(dir / "a.xml", "new"));
    EXPECT_EQ(readFile(dir / "a.xml"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileIoTest, AtomicWriteOverAFolderFailsAndKeepsItsContents)
{
    TempDir dir;
    fs::create_directory(dir / "a.xml");
    writeFile(dir / "a.xml" / "inside", "kept");
    EXPECT_FALSE(writeFileAtomically(dir / "a.xml", "new"));
    EXPECT_EQ(readFile(dir / "a.xml" / "inside"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileIoTest, AtomicWriteIntoAMissingFolderFails)
{
    TempDir dir;
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "a.xml", "new"));
}

TEST(FileIoTest, AtomicWriteSaysWhyItFailed)
{
    TempDir dir;
    // A missing folder gives the system's error text, while a folder in the file's place gives a
    // message of its own.
    EXPECT_EQ(writeFileAtomically(dir / "missing" / "a.xml", "new").failure,
              "No such file or directory");
    fs::create_directory(dir / "a.xml");
    EXPECT_EQ(writeFileAtomically(dir / "a.xml", "new").failure, "a folder stands in its place");
}

TEST(FileIoTest, ReadStopsAtTheLimit)
{
    TempDir dir;
    writeFile(dir / "f", std::string(100000, 'x'));
    // A limit caps the bytes read; without one, all 100000 come back.
    EXPECT_EQ(readRegularFile(dir / "f", 70000).bytes.size(), 70000u);
    EXPECT_EQ(readRegularFile(dir / "f").bytes.size(), 100000u);
    EXPECT_EQ(readRegularFile(dir / "missing").status, ReadStatus::Missing);
}

struct SpecialFileCase
{
    const char* name;
    // Builds the entry at `at`; `dir` is the temporary folder, used for link targets and helper
    // files.
    std::function<void(const fs::path& at, const fs::path& dir)> make;
    ReadStatus status;
    const char* reason; // part of the reason given
};

class SpecialFileTest : public ::testing::TestWithParam<SpecialFileCase>
{};

// Each of these once blocked forever or was read as garbage; now each is told apart at once.
TEST_P(SpecialFileTest, IsNeverOpenedAndIsNamed)
{
    TempDir dir;
    const fs::path at = dir / "ParGen.xml";
    GetParam().make(at, dir.path());
    // No case yields any bytes: the special entries are never read, and the linked regular file is
    // empty.
    const FileBytes read = readRegularFile(at);
    EXPECT_EQ(read.status, GetParam().status);
    EXPECT_NE(read.reason.find(GetParam().reason), std::string::npos) << read.reason;
    EXPECT_TRUE(read.bytes.empty());
}

// The Device case links to /dev/zero, a character device. The dangling link reads as Missing, and
// its empty reason pattern matches any text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        SpecialFileCase{"Fifo",
                        [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); },
                        ReadStatus::Unreadable, "FIFO"},
        SpecialFileCase{"Folder",
                        [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
                        ReadStatus::Unreadable, "folder"},
        SpecialFileCase{
            "Device",
            [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
            ReadStatus::Unreadable, "device"},
        SpecialFileCase{"Socket",
                        [](const fs::path& at, const fs::path&) {
                            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                            sockaddr_un address{};
                            address.sun_family = AF_UNIX;
                            // Copying at most sizeof − 1 characters keeps the zero that
                            // value-initialization put at the end of sun_path.
                            std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
                            // Binding creates the socket entry on disk, and it stays after close.
                            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                            close(fd);
                        },
                        ReadStatus::Unreadable, "socket"},
        SpecialFileCase{"SymlinkLoop",
                        [](const fs::path& at, const fs::path& dir) {
                            // Two links that point at each other form a loop that never resolves.
                            fs::create_symlink(dir / "other", at);
                            fs::create_symlink(at, dir / "other");
                        },
                        ReadStatus::Unreadable, "symbolic links"},
        SpecialFileCase{
            "DanglingSymlink",
            [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "gone", at); },
            ReadStatus::Missing, ""},
        SpecialFileCase{"SymlinkToAFile",
                        [](const fs::path& at, const fs::path& dir) {
                            // A link to a regular file is followed and reads as Read.
                            writeFile(dir / "real", "");
                            fs::create_symlink(dir / "real", at);
                        },
                        ReadStatus::Read, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace telvan

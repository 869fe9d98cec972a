/*
 * Checks the app-layer writeFileAtomically and readFileBytes. A write replaces the whole file and
 * leaves the folder with that one entry, and it fails over a folder or into a missing folder
 * without touching what is there. A read returns at most the limit given, the whole file when no
 * limit is given, and no value for a missing file.
 */
#include "app/FileIo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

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
    // Counting the folder's entries shows that no temporary file was left beside the target.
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

TEST(FileIoTest, ReadStopsAtTheLimit)
{
    TempDir dir;
    writeFile(dir / "f", std::string(100000, 'x'));
    EXPECT_EQ(readFileBytes(dir / "f", 70000)->size(), 70000u);
    EXPECT_EQ(readFileBytes(dir / "f")->size(), 100000u);
    EXPECT_FALSE(readFileBytes(dir / "missing").has_value());
}

} // namespace
} // namespace telvan

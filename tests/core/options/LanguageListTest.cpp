/*
 * Checks how the .lng files in a folder are listed, how the list splits into pages of six, and how
 * a flag image is found for a language.
 */
#include "options/LanguageList.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Only files whose extension is ".lng", in any case, count. A folder, a ".bak" suffix, a bare
// ".lng" and a missing folder give nothing. The sort ignores case, so "english" follows "Deutsch".
TEST(LanguageListTest, ReadableLngFilesSortedIgnoringCase)
{
    TempDir dir;
    for (const char* name :
         {"english.lng", "Deutsch.lng", "Zulu.LNG", "notes.txt", "a.lng.bak", ".lng"})
        writeFile(dir / name, "STR0 = x\n");
    fs::create_directory(dir / "Folder.lng");
    EXPECT_EQ(listLanguageFiles(dir.path()),
              (std::vector<std::string>{"Deutsch.lng", "english.lng", "Zulu.LNG"}));
    EXPECT_TRUE(listLanguageFiles(dir / "missing").empty());
}

TEST(LanguageListTest, PagesAndFlags)
{
    EXPECT_EQ(languagePageCount(0), 0);
    EXPECT_EQ(languagePageCount(6), 1);
    EXPECT_EQ(languagePageCount(7), 2);
    TempDir dir;
    // The flag is empty with no image, DefaultFlag.bmp when only that exists, and the language's
    // own bitmap once present.
    EXPECT_TRUE(languageFlag(dir.path(), "Italiano").empty());
    writeFile(dir / "DefaultFlag.bmp", "BM");
    EXPECT_EQ(languageFlag(dir.path(), "Italiano"), dir / "DefaultFlag.bmp");
    writeFile(dir / "Italiano.bmp", "BM");
    EXPECT_EQ(languageFlag(dir.path(), "Italiano"), dir / "Italiano.bmp");
    EXPECT_EQ(languageNameOf("Italiano.lng"), "Italiano");
}

} // namespace
} // namespace telvan

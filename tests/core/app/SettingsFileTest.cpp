/*
 * Checks that writeSettingsFile writes Settings as one fixed XML tree and that readSettingsFile
 * reads it back. Each value is looked up on its own, and any value that is missing, or a file that
 * cannot be parsed, yields the Settings{} default. Flags count as set only for the exact text "1",
 * and texts pass through without trimming or loss.
 */
#include "app/SettingsFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace telvan {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(SettingsFileTest, WritesTheExactTreeWithoutDeclarationOrIndentation)
{
    TempDir dir;
    Settings settings;
    settings.ProjectName = "Hall A";
    settings.EnableUpdate = true;
    settings.DoubleClickAutoSize = true;
    ASSERT_TRUE(writeSettingsFile(dir / "Telvan.xml", settings));
    EXPECT_EQ(readFile(dir / "Telvan.xml"),
              "<Conf_Settings><lastproj><projectname>Hall A</projectname></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>0</enable_internet><enable_update>1</enable_update>"
              "<enable_jump_field_tables>0</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

TEST(SettingsFileTest, RoundTripKeepsAnyTexts)
{
    TempDir dir;
    // Empty and space-padded names, XML special characters, multi-byte UTF-8 and a line break must
    // all come back unchanged, so the writer escapes and the reader neither trims nor drops
    // anything.
    const Settings samples[] = {
        {"", "10.0.0.1", "Deutsch", true, false, true, false},
        {"  spaced name ", "", "", false, true, false, true},
        {" ", "a<b>&\"c'",
         "Fran\xC3\xA7"
         "ais",
         true, true, true, true},
        {"\xE6\xBC\xA2\xE5\xAD\x97 / line\nbreak", "::1", "English", false, false, false, false},
    };
    for (const Settings& settings : samples) {
        ASSERT_TRUE(writeSettingsFile(dir / "Telvan.xml", settings));
        EXPECT_EQ(readSettingsFile(dir / "Telvan.xml"), settings) << settings.ProjectName;
    }
}

TEST(SettingsFileTest, MissingOrBrokenFileGivesDefaults)
{
    TempDir dir;
    EXPECT_EQ(readSettingsFile(dir / "Telvan.xml"), Settings{});
    // Empty, unclosed, non-XML and non-text inputs all give the defaults. As a const char*, the
    // last sample ends at its zero byte, so only two bytes are written.
    for (const char* broken : {"", "<Conf_Settings><lastproj>", "not xml at all", "\xFF\xFE\x00"}) {
        writeFile(dir / "Telvan.xml", broken);
        EXPECT_EQ(readSettingsFile(dir / "Telvan.xml"), Settings{}) << broken;
    }
}

TEST(SettingsFileTest, FlagsAreTrueOnlyForTheExactTextOne)
{
    TempDir dir;
    // "true", "yes", " 1" and "1 " all read as false, because the text is compared exactly, with
    // no trimming.
    writeFile(
        dir / "Telvan.xml",
        "<Conf_Settings><lastinternet><enable_internet>true</enable_internet>"
        "<enable_update>yes</enable_update><enable_jump_field_tables> 1</enable_jump_field_tables>"
        "<Double_Click_Auto_Size>1 </Double_Click_Auto_Size></lastinternet></Conf_Settings>");
    const Settings read = readSettingsFile(dir / "Telvan.xml");
    EXPECT_FALSE(read.EnableInternet);
    EXPECT_FALSE(read.EnableUpdate);
    EXPECT_FALSE(read.JumpFieldTables);
    EXPECT_FALSE(read.DoubleClickAutoSize);
}

TEST(SettingsFileTest, ReadsEachValueOnItsOwnWhateverTheOrderOrRootName)
{
    TempDir dir;
    // Another root name and a different element order still parse. The missing address takes its
    // default, while the empty language element gives an empty text rather than English.
    writeFile(dir / "Telvan.xml",
              "<Other><lastinternet><enable_update>1</enable_update></lastinternet>"
              "<lastlang><language></language></lastlang>"
              "<lastproj><projectname>P1</projectname></lastproj></Other>");
    const Settings read = readSettingsFile(dir / "Telvan.xml");
    EXPECT_EQ(read.ProjectName, "P1");
    EXPECT_EQ(read.LastIpAddress, "192.168.2.205");
    EXPECT_EQ(read.LanguageName, ""); // an empty element gives an empty value
    EXPECT_FALSE(read.EnableInternet);
    EXPECT_TRUE(read.EnableUpdate);
    EXPECT_FALSE(read.JumpFieldTables);
    EXPECT_FALSE(read.DoubleClickAutoSize);
}

TEST(SettingsFileTest, TheRootIsTheDocumentElementAfterADeclaration)
{
    TempDir dir;
    // A declaration and a comment before the root are skipped.
    writeFile(dir / "Telvan.xml",
              "<?xml version=\"1.0\"?><!--kept by hand--><Conf_Settings><lastproj>"
              "<projectname>P1</projectname></lastproj></Conf_Settings>");
    EXPECT_EQ(readSettingsFile(dir / "Telvan.xml").ProjectName, "P1");
}

TEST(SettingsFileTest, AFifoOrAFolderGivesTheDefaultsAtOnce)
{
    TempDir dir;
    // A FIFO and a folder both give the defaults without the read waiting for a writer.
    mkfifo((dir / "Telvan.xml").c_str(), 0600);
    EXPECT_EQ(readSettingsFile(dir / "Telvan.xml"), Settings{});
    std::filesystem::remove(dir / "Telvan.xml");
    std::filesystem::create_directory(dir / "Telvan.xml");
    EXPECT_EQ(readSettingsFile(dir / "Telvan.xml"), Settings{});
}

} // namespace
} // namespace telvan

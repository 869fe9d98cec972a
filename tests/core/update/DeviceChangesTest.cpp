// What an update changes, as the technician reads it: rules by table and row, settings by the
// editor's labels, DMX defaults by channel.
#include "update/DeviceChanges.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

using Edit = std::function<void(std::string& parGen, std::string& access)>;

// Fails the current test if `from` is absent; the fatal assertion returns from this helper only
// and leaves `text` unchanged. Only the first occurrence is replaced, so each edit touches one
// attribute of one rule.
void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Holds two copies of one project: `sent` for the files last sent to the device and `now` for the
// files as edited since. The tests compare images built from both.
class DeviceChangesTest : public ::testing::Test
{
protected:
    // Only the three files the images are built from are copied. `now` starts as a recursive copy
    // of `sent`, so with no edit both folders build identical images.
    void SetUp() override
    {
        const fs::path golden = fs::path(TELVAN_FIXTURES) / "golden" / "project";
        for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
            fs::copy_file(golden / name, sent / name);
        fs::copy(sent.path(), now.path(), fs::copy_options::recursive);
    }
    // Reads, edits and rewrites ParGen.xml and ModbusM_SetAccess.xml together;
    // DMX_Default_Values.xml stays as copied.
    void edit(const fs::path& folder, const Edit& change)
    {
        std::string parGen = readFile(folder / "ParGen.xml");
        std::string access = readFile(folder / "ModbusM_SetAccess.xml");
        change(parGen, access);
        writeFile(folder / "ParGen.xml", parGen);
        writeFile(folder / "ModbusM_SetAccess.xml", access);
    }
    // Builds images together with their source rows from both folders, then describes the
    // difference using the built-in texts.
    DeviceChanges changes()
    {
        std::optional<ImagesWithRows> before = buildWithRows(sent.path());
        std::optional<ImagesWithRows> after = buildWithRows(now.path());
        EXPECT_TRUE(before && after);
        return describeDeviceChanges(*before, *after, builtInTexts());
    }

    TempDir sent;
    TempDir now;
};

TEST_F(DeviceChangesTest, RulesAreNamedByTableAndRowAndSettingsByTheirLabels)
{
    // Each case pairs an edit of the fresh copy in `now` with the summary and lines it must
    // produce.
    const struct
    {
        const char* what;
        Edit change;
        std::string summary;
        std::vector<std::string> lines;
    } cases[] = {
        {"one rule disabled shifts the device's table, yet only that row is named",
         [](std::string&, std::string& access) {
             replaceOnce(access, "Enable=\"Y\" Slave_ID=\"17\"", "Enable=\"N\" Slave_ID=\"17\"");
         },
         "Modbus Read row 3 no longer sent",
         {"Modbus Read row 3 no longer sent"}},
        {"a disabled rule enabled",
         [](std::string&, std::string& access) {
             replaceOnce(access, "Enable=\"N\" Slave_ID=\"9\"", "Enable=\"Y\" Slave_ID=\"9\"");
         },
         "Modbus Read row 2 now sent",
         {"Modbus Read row 2 now sent: Slave ID 9, Type 3 (read holding registers), Address 1, "
          "NPoint 1, Position 9"}},
        {"a field of a rule and a setting",
         [](std::string& parGen, std::string& access) {
             replaceOnce(access, "Address=\"100\"", "Address=\"101\"");
             replaceOnce(parGen, "<ModbusM_BAUDRATE>5<", "<ModbusM_BAUDRATE>7<");
         },
         "Baudrate 38400 -> 115200; rules changed: 1",
         {"Baudrate: 38400 -> 115200", "Modbus Read row 1 changed: Address 100 -> 101"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        // Resets `now` to the sent files before each case, so one case's edit does not carry into
        // the next.
        fs::remove_all(now.path());
        fs::create_directories(now.path());
        fs::copy(sent.path(), now.path(), fs::copy_options::recursive);
        edit(now.path(), example.change);
        const DeviceChanges found = changes();
        // Every case changes something, so `none` must be false.
        EXPECT_FALSE(found.none);
        EXPECT_EQ(found.summary, example.summary);
        EXPECT_EQ(found.lines, example.lines);
    }
}

TEST_F(DeviceChangesTest, ImagesFromOtherFilesAreComparedByTheirPlaceInTheDevicesTable)
{
    std::optional<ImagesWithRows> before = buildWithRows(sent.path());
    ASSERT_TRUE(before);
    // The sent files were edited after the images were built: their rows say nothing of them.
    edit(sent.path(), [](std::string&, std::string& access) {
        replaceOnce(access, "Address=\"100\"", "Address=\"102\"");
    });
    // Because the sent files no longer match the images, no rows are attached, and these images
    // can only be compared by position.
    const ImagesWithRows archived = withRowsFrom(sent.path(), before->images);
    EXPECT_FALSE(archived.rows);
    // The unedited folder still matches the same images, so rows are attached there.
    EXPECT_TRUE(withRowsFrom(now.path(), before->images).rows);
    edit(now.path(), [](std::string&, std::string& access) {
        replaceOnce(access, "Address=\"100\"", "Address=\"101\"");
    });
    // With rows missing on one side, the changed rule is named by its slot in the table, counted
    // from 0, instead of by table and row.
    const DeviceChanges found =
        describeDeviceChanges(archived, *buildWithRows(now.path()), builtInTexts());
    EXPECT_EQ(found.lines, std::vector<std::string>{"rule slot 0 changed: address 100 -> 101"});
    EXPECT_EQ(found.summary, "rule slot 0 changed");
    // An image compared with itself reports nothing, with the summary text for that case.
    EXPECT_TRUE(describeDeviceChanges(archived, archived, builtInTexts()).none);
    EXPECT_EQ(describeDeviceChanges(archived, archived, builtInTexts()).summary, "nothing changes");
}

} // namespace
} // namespace telvan

// The differences of two builds, each named exactly once in the device's terms.
#include "image/ImageDiff.h"
#include "image/DeviceImages.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const fs::path kGolden = fs::path(TELVAN_FIXTURES) / "golden" / "project";

struct Images
{
    std::vector<std::uint8_t> bank1, bank2;
};

// The golden project's images, after `edit` replaced `from` with `to` in one of its files.
Images build(const char* file = nullptr, const std::string& from = "", const std::string& to = "")
{
    TempDir project;
    for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"}) {
        std::string text = readFile(kGolden / name);
        if (file && std::string(file) == name) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        writeFile(project / name, text);
    }
    ImageBuild build = buildImages(project.path());
    EXPECT_FALSE(build.problem());
    return {std::move(build.images.bank1), std::move(build.images.bank2)};
}

ImageDiff diff(const Images& before, const Images& after)
{
    return diffImages(before.bank1, before.bank2, after.bank1, after.bank2);
}

TEST(ImageDiffTest, EqualImagesHaveNoDifference)
{
    const Images golden = build();
    EXPECT_TRUE(diff(golden, golden).empty());
    EXPECT_EQ(diffSummary(diff(golden, golden)), "no change");
}

TEST(ImageDiffTest, OneFieldOneDmxValueOneRuleEachNamedOnce)
{
    const Images golden = build();

    const ImageDiff baud =
        diff(golden, build("ParGen.xml", "<ModbusM_BAUDRATE>5<", "<ModbusM_BAUDRATE>7<"));
    ASSERT_EQ(baud.parameters.size(), 2u); // the field and the checksum
    EXPECT_EQ(baud.parameters[0].field, "ModbusBaudRate");
    EXPECT_EQ(baud.parameters[0].oldValue, "38400");
    EXPECT_EQ(baud.parameters[0].newValue, "115200");
    EXPECT_EQ(baud.parameters[1].field, "BlockChecksum");
    EXPECT_TRUE(baud.dmx.empty() && baud.rules.empty() && baud.reserved.empty());
    EXPECT_EQ(diffSummary(baud), "ModbusBaudRate 38400 -> 115200");

    const ImageDiff dmx = diff(golden, build("DMX_Default_Values.xml", "\"128\"", "\"129\""));
    ASSERT_EQ(dmx.dmx.size(), 1u);
    EXPECT_EQ(dmx.dmx[0].channel, 2);
    EXPECT_EQ(dmx.dmx[0].oldValue, 128);
    EXPECT_EQ(dmx.dmx[0].newValue, 129);
    EXPECT_TRUE(dmx.parameters.empty() && dmx.rules.empty());
    EXPECT_EQ(diffSummary(dmx), "1 DMX default changed");

    const ImageDiff rule =
        diff(golden, build("ModbusM_SetAccess.xml", "Address=\"100\"", "Address=\"101\""));
    ASSERT_EQ(rule.rules.size(), 1u);
    EXPECT_EQ(rule.rules[0].slot, 0u);
    EXPECT_EQ(rule.rules[0].change, RuleChangeKind::Changed);
    ASSERT_EQ(rule.rules[0].fields.size(), 1u);
    EXPECT_EQ(rule.rules[0].fields[0].field, "address");
    EXPECT_EQ(diffLines(rule), std::vector<std::string>{"rule slot 0 changed: address 100 -> 101"});
    EXPECT_TRUE(rule.parameters.empty() && rule.dmx.empty() && rule.reserved.empty());
}

TEST(ImageDiffTest, ARuleAddedAndOneRemoved)
{
    const Images golden = build();
    // Enabling the disabled second rule moves the later ones down a slot: three rules change
    // and one is added at the end.
    const ImageDiff added =
        diff(golden, build("ModbusM_SetAccess.xml", "Enable=\"N\" Slave_ID=\"9\"",
                           "Enable=\"Y\" Slave_ID=\"9\""));
    ASSERT_FALSE(added.rules.empty());
    EXPECT_EQ(added.rules.back().change, RuleChangeKind::Added);
    EXPECT_EQ(added.rules.back().slot, 4u);
    EXPECT_EQ(added.parameters[0].field, "RuleCount");
    EXPECT_EQ(added.parameters[0].oldValue, "4");
    EXPECT_EQ(added.parameters[0].newValue, "5");

    const ImageDiff removed =
        diff(golden, build("ModbusM_SetAccess.xml", "Enable=\"Y\" Slave_ID=\"2\"",
                           "Enable=\"N\" Slave_ID=\"2\""));
    ASSERT_EQ(removed.rules.size(), 1u);
    EXPECT_EQ(removed.rules[0].slot, 3u);
    EXPECT_EQ(removed.rules[0].change, RuleChangeKind::Removed);
    EXPECT_EQ(removed.rules[0].fields.front().oldValue, "2"); // the slave
    EXPECT_EQ(diffSummary(removed), "RuleCount 4 -> 3; 1 rule removed");
}

TEST(ImageDiffTest, ReservedBytesAreListedByOffset)
{
    const Images golden = build();
    Images changed = golden;
    changed.bank1[100] ^= 0x5A;  // no named field there
    changed.bank2[512 + 14] = 9; // a rule record's reserved byte
    const ImageDiff reserved = diff(golden, changed);
    ASSERT_EQ(reserved.reserved.size(), 2u);
    EXPECT_STREQ(reserved.reserved[0].file, "bank1.bin");
    EXPECT_EQ(reserved.reserved[0].offset, 100u);
    EXPECT_EQ(reserved.reserved[1].offset, 526u);
    EXPECT_TRUE(reserved.rules.empty());
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// Found by fuzzing: an image shorter than its size was read past its end. The readers of image
// sets refuse such files; the diff itself compares them as if filled with zeros.
TEST(ImageDiffTest, ImagesOfAnotherSizeAreComparedAsIfFilledWithZeros)
{
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> zeros1(kParameterBlockSize, 0), zeros2(kBank2Size, 0);
    EXPECT_TRUE(diffImages(empty, empty, zeros1, zeros2).empty());
    std::vector<std::uint8_t> longer2 = zeros2;
    longer2.push_back(0xFF); // a byte past the image: not part of it
    longer2[kDmxChannelSlots - 1] = 9;
    const ImageDiff diff = diffImages(zeros1, std::vector<std::uint8_t>(600, 0), zeros1, longer2);
    ASSERT_EQ(diff.dmx.size(), 1u);
    EXPECT_EQ(diff.dmx[0].channel, 512);
    EXPECT_TRUE(diff.rules.empty());
}

} // namespace
} // namespace telvan

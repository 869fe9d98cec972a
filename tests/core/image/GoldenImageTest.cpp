// A rich project whose images were worked out by hand (fixtures/golden/make_expected.py).
#include "image/DeviceImages.h"

#include "ByteCompare.h"
#include "Described.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

// The golden fixture folder holds the project's input files and the expected bank1.bin and
// bank2.bin.
const std::filesystem::path kGolden = std::filesystem::path(TELVAN_FIXTURES) / "golden";

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    // Each character of the file becomes one byte, in the form the built images are compared in.
    const std::string text = test::readFile(file);
    return {text.begin(), text.end()};
}

TEST(GoldenImageTest, BuildMatchesTheHandDerivedImagesByteForByte)
{
    const ImageBuild build = buildImages(kGolden / "project");
    const std::optional<std::string> error = test::described(build.problem());
    // The assertion stops the test before the byte comparisons, and the message dereferences error
    // only when it holds a value.
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(test::bytesEqual(bytesOf(kGolden / "bank1.bin"), build.images.bank1));
    EXPECT_TRUE(test::bytesEqual(bytesOf(kGolden / "bank2.bin"), build.images.bank2));
}

TEST(GoldenImageTest, WrittenFilesMatchToo)
{
    test::TempDir dir;
    // Only the three input files are copied, so the build reads just these and the written bin
    // folder lands outside the fixture.
    for (const char* file : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
        std::filesystem::copy_file(kGolden / "project" / file, dir / file);
    const ImageBuild build = buildImages(dir.path());
    ASSERT_FALSE(build.problem());
    // A falsy result means the write succeeded. The images are then read back from bin under the
    // project folder.
    ASSERT_FALSE(writeDeviceImages(dir.path(), build.images));
    EXPECT_TRUE(
        test::bytesEqual(bytesOf(kGolden / "bank1.bin"), bytesOf(dir / "bin" / "bank1.bin")));
    EXPECT_TRUE(
        test::bytesEqual(bytesOf(kGolden / "bank2.bin"), bytesOf(dir / "bin" / "bank2.bin")));
}

} // namespace
} // namespace telvan

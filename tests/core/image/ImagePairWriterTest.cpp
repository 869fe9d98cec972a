// Replacing bank1.bin and bank2.bin: whatever fails, and wherever the process dies, bin holds
// one whole pair, and the next write tidies up what a kill left.
#include "image/ImagePairWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct Pair
{
    std::vector<std::uint8_t> bank1;
    std::vector<std::uint8_t> bank2;
};

Pair pairOf(std::uint8_t fill)
{
    return {std::vector<std::uint8_t>(2048, fill), std::vector<std::uint8_t>(33280, fill)};
}

std::optional<std::string> write(const fs::path& project, const Pair& pair,
                                 const PairWriteOptions& options = {})
{
    return writeImagePair(project, pair.bank1, pair.bank2, options);
}

// Which whole pair bin holds: its fill byte, or a description of what is wrong.
std::string pairIn(const fs::path& project)
{
    const fs::path bin = project / kBinFolder;
    if (!fs::is_directory(bin))
        return "no bin";
    const std::string bank1 = readFile(bin / kBank1FileName);
    const std::string bank2 = readFile(bin / kBank2FileName);
    if (bank1.size() != 2048 || bank2.size() != 33280)
        return "sizes " + std::to_string(bank1.size()) + ", " + std::to_string(bank2.size());
    if (bank1 != std::string(2048, bank1[0]) || bank2 != std::string(33280, bank1[0]))
        return "mixed";
    return std::string(1, bank1[0]);
}

// Everything in the project folder but its bin.
std::vector<std::string> leftovers(const fs::path& project)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(project))
        if (entry.path().filename() != kBinFolder)
            names.push_back(entry.path().filename().string());
    return names;
}

struct StepCase
{
    PairStep step;
    bool exchangeNames;
};

std::string caseName(const ::testing::TestParamInfo<StepCase>& info)
{
    std::string name = pairStepName(info.param.step);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.exchangeNames ? "_Exchange" : "_SetAside");
}

std::vector<StepCase> everyStep()
{
    std::vector<StepCase> cases;
    for (bool exchange : {true, false})
        for (int step = 0; step < kPairStepCount; ++step)
            cases.push_back({static_cast<PairStep>(step), exchange});
    return cases;
}

class PairStepTest : public ::testing::TestWithParam<StepCase>
{
protected:
    void SetUp() override
    {
        writeFile(dir / "ParGen.xml", "<Par_Gen/>");
        ASSERT_EQ(write(dir.path(), pairOf('A')), std::nullopt);
        writeFile(dir / "bin" / "notes.txt", "kept");
    }
    PairWriteOptions stoppingAt(std::function<std::optional<std::string>()> action) const
    {
        return {[step = GetParam().step, action](PairStep now) {
                    return now == step ? action() : std::nullopt;
                },
                GetParam().exchangeNames};
    }
    // The next write puts its pair in place and leaves nothing of the interrupted one behind.
    void expectTheNextWriteTidiesUp()
    {
        ASSERT_EQ(write(dir.path(), pairOf('C'), {.exchangeNames = GetParam().exchangeNames}),
                  std::nullopt);
        EXPECT_EQ(pairIn(dir.path()), "C");
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"ParGen.xml"});
        EXPECT_EQ(readFile(dir / "bin" / "notes.txt"), "kept");
    }
    TempDir dir;
};

TEST_P(PairStepTest, AFailedStepLeavesTheOldPairOrCompletesTheNewOne)
{
    const std::optional<std::string> error = write(
        dir.path(), pairOf('B'), stoppingAt([] { return std::string("Input/output error"); }));
    // Past the swap and its flush the new pair is complete and on disk; only tidying is left.
    const bool committed = GetParam().step == PairStep::RetireOld;
    if (committed) {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(pairIn(dir.path()), "B");
    } else {
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(": Input/output error"), std::string::npos) << *error;
        EXPECT_EQ(pairIn(dir.path()), "A");
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"ParGen.xml"});
        EXPECT_EQ(readFile(dir / "bin" / "notes.txt"), "kept");
    }

    expectTheNextWriteTidiesUp();
}

TEST_P(PairStepTest, AKillLeavesOneWholePairAndTheNextWriteTidiesUp)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write(dir.path(), pairOf('B'), stoppingAt([]() -> std::optional<std::string> {
                  ::_exit(0); // dies here, as a kill would, with nothing flushed or cleaned
              }));
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write finished without reaching its step";

    const std::string found = pairIn(dir.path());
    const bool swapped =
        GetParam().step == PairStep::SyncProject || GetParam().step == PairStep::RetireOld;
    if (GetParam().exchangeNames || GetParam().step != PairStep::Swap)
        EXPECT_EQ(found, swapped ? "B" : "A");
    else // killed between setting the old bin aside and renaming the new one in
        EXPECT_EQ(found, "no bin");

    expectTheNextWriteTidiesUp();
}

INSTANTIATE_TEST_SUITE_P(Steps, PairStepTest, ::testing::ValuesIn(everyStep()), caseName);

TEST(ImagePairWriterTest, AKilledSetAsideIsPutBackBeforeAnythingElse)
{
    TempDir dir;
    ASSERT_EQ(write(dir.path(), pairOf('A')), std::nullopt);
    // What a kill between the two renames leaves: the old bin aside, the new folder beside it.
    fs::rename(dir / "bin", dir / ".bin-old-1-0");
    fs::create_directory(dir / ".bin-new-1-0");
    writeFile(dir / ".bin-new-1-0" / "bank1.bin", "partial");
    ASSERT_EQ(write(dir.path(), pairOf('B'),
                    {.beforeStep =
                         [](PairStep step) {
                             return step == PairStep::WriteBank1
                                        ? std::optional<std::string>("full")
                                        : std::nullopt;
                         }}),
              "" + (dir / "bin" / "bank1.bin").string() + ": full");
    EXPECT_EQ(pairIn(dir.path()), "A");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(ImagePairWriterTest, FirstWriteCreatesBin)
{
    TempDir dir;
    ASSERT_EQ(write(dir.path(), pairOf('A')), std::nullopt);
    EXPECT_EQ(pairIn(dir.path()), "A");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

} // namespace
} // namespace telvan

#include "bus/ScanExpectation.h"

#include "RuleTables.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

// Rules naming slaves 1, 3 (rows 2, 3 and 5) and 5 on 9600 baud, even parity, one stop bit.
Configuration configured()
{
    CommParameters parameters;
    parameters.baudRate = 3; // 9600
    parameters.parity = 2;   // even
    const char* holding = "Holding Register";
    AccessTables tables = blankAccessTables();
    tables.read = test::ruleTable(AccessTableKind::Read, {{"1", holding, "0", "1", "0"},
                                                          {"3", holding, "0", "1", "2"},
                                                          {"3", holding, "1", "1", "4"},
                                                          {"5", holding, "0", "1", "6"},
                                                          {"3", holding, "2", "1", "8"}});
    return configurationOf(parameters, tables, {});
}

// A slave found at the configuration's setting is where it should be, whatever else it answered
// at; one found only elsewhere is said with both settings; over TCP there is no setting to
// compare.
TEST(ScanExpectationTest, TheListsAndASlaveAtAnotherLineSetting)
{
    const Configuration configuration = configured();
    const SerialLine own = configuration.settings.line();
    const SerialLine fast{.baudRate = 19200, .parity = 0, .stopBits = 1};
    const std::vector<ScanFind> found = {
        {.slave = 1, .line = fast, .answered = "", .roundTripUs = 0},
        {.slave = 1, .line = own, .answered = "", .roundTripUs = 0},
        {.slave = 5, .line = fast, .answered = "", .roundTripUs = 0},
        {.slave = 9, .line = std::nullopt, .answered = "", .roundTripUs = 0},
    };
    const ScanExpectation expectation = expectScan(configuration, {1, 2, 3, 4, 5, 9}, found);
    EXPECT_EQ(expectation.answered,
              (std::vector<ExpectedSlave>{{1, {{AccessTableKind::Read, 1}}},
                                          {5, {{AccessTableKind::Read, 4}}}}));
    ASSERT_EQ(expectation.silent.size(), 1u);
    EXPECT_EQ(expectation.silent[0].slave, 3);
    EXPECT_TRUE(expectation.notAsked.empty());
    EXPECT_EQ(expectation.unexpected, std::vector<int>{9});
    ASSERT_EQ(expectation.otherLine.size(), 1u);
    EXPECT_EQ(expectation.otherLine[0].slave, 5);

    LangStrings english;
    LoadDefaultTexts(english);
    EXPECT_EQ(expectationLines(expectation, own, english),
              (std::vector<std::string>{
                  "Named by the rules and answered: 1, 5",
                  "Named by the rules, did not answer: 3 (Read rows 2-3, 5)",
                  "Answered, named by no rule: 9",
                  "slave 5 answered at 19200 8N1; the configuration says 9600 8E1"}));

    // Over Modbus TCP nothing answers at another setting; with nothing found every list says so.
    const ScanExpectation none = expectScan(configuration, {1, 2}, {});
    EXPECT_EQ(expectationLines(none, own, english),
              (std::vector<std::string>{
                  "Named by the rules and answered: none",
                  "Named by the rules, did not answer: 1 (Read row 1)",
                  "Answered, named by no rule: none",
                  "Named by the rules, not among the IDs scanned: 3 (Read rows 2-3, 5); 5 (Read "
                  "row 4)"}));
}

} // namespace
} // namespace telvan

#include "base/IpAddress.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

struct SplitCase
{
    const char* text;
    bool valid;
    std::array<std::string, 4> parts;
};

class SplitIpAddressTest : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(SplitIpAddressTest, SplitsAndChecks)
{
    std::array<std::string, 4> parts;
    EXPECT_EQ(Split_IP_Address(GetParam().text, parts), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(parts, GetParam().parts);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitIpAddressTest,
    ::testing::Values(SplitCase{" 192 . 168 . 2 . 205 ", true, {"192", "168", "2", "205"}},
                      SplitCase{"0.0.0.0", true, {"0", "0", "0", "0"}},
                      SplitCase{"255.255.255.255", true, {"255", "255", "255", "255"}},
                      SplitCase{"192.168.2", false, {}}, SplitCase{"1.2.3.4.5", false, {}},
                      SplitCase{"256.1.1.1", false, {}}, SplitCase{"1..1.1", false, {}},
                      SplitCase{"a.1.1.1", false, {}}, SplitCase{"1.1.1.-1", false, {}},
                      SplitCase{"", false, {}}));

TEST(ComposeIpAddressTest, EachFieldIsItsDecimalValue)
{
    const std::pair<std::array<std::string, 4>, std::string> cases[] = {
        {{"192", "168", "002", "010"}, "192.168.2.10"}, // never octal
        {{" 5", "0", "00", "255 "}, "5.0.0.255"},
        {{"192", "168", "", "205"}, "192.168..205"}, // left as typed for the check to refuse
        {{"256", "1", "x", "-1"}, "256.1.x.-1"},
    };
    for (const auto& [fields, expected] : cases)
        EXPECT_EQ(composeIpAddress(fields), expected);
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A typed address becomes four fields only when it has four parts; otherwise the fields are ones
// the checks refuse, never the parts read before the fault (which would be an address unasked).
TEST(AddressFieldsTest, FourPartsOrNothingTheChecksTake)
{
    using Fields = std::array<std::string, 4>;
    const std::pair<const char*, Fields> cases[] = {
        {"10.0.0.5", {"10", "0", "0", "5"}},
        {"  10.0.0.5 ", {"10", "0", "0", "5"}},
        {"10.0.0.x", {"10", "0", "0", "x"}},
        {"10..0.5", {"10", "", "0", "5"}},
        {"10.0.0.5.6", {"10.0.0.5.6", "", "", ""}},
        {"10.0.0", {"10.0.0", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& [typed, fields] : cases) {
        EXPECT_EQ(addressFields(typed), fields) << typed;
        if (std::string(typed) == "10.0.0.5.6") {
            EXPECT_FALSE(addressValue(addressFields(typed)));
        }
    }
}

} // namespace
} // namespace telvan

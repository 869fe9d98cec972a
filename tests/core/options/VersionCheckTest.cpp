/*
 * Tests the version-text parser and the update check. The check sends one HTTP request to a local
 * TinyHttpServer through CurlHttpGet and reports whether the reply names a version above the one
 * it compares with. Each reply case fixes the status and body the server returns, and the test
 * then inspects the single request it recorded.
 */
#include "options/VersionCheck.h"

#include "TinyHttpServer.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

TEST(VersionCheckTest, ConvVersionReadsDigitPointThreeDigits)
{
    // A prefix such as "VER." or "ver." in any case and surrounding blanks are skipped. A
    // non-digit where a digit is expected, or fewer than three decimals, gives -1.
    const std::pair<const char*, int> cases[] = {{"1.000", 1000},
                                                 {"VER. 1.101", 1101},
                                                 {"ver.   2.000  ", 2000},
                                                 {"1.500", 1500},
                                                 {"VER. 1.1a0", -1},
                                                 {"VER. 1", -1},
                                                 {"VER. ", -1},
                                                 {"", -1},
                                                 {"VER. 1.10", -1},
                                                 {"x 12345", 1345}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(Conv_Version(text), number) << '"' << text << '"';
}

// One canned server reply: name becomes the test's suffix, and newer is what Check_Version must
// return.
struct ReplyCase
{
    const char* name;
    const char* status;
    const char* body;
    bool newer;
};

class CheckVersionTest : public ::testing::TestWithParam<ReplyCase>
{};

TEST_P(CheckVersionTest, AsksTheServerAndComparesTheReply)
{
    // The request must be a single HTTP/1.0 GET of the version page naming DE40217, with a
    // browser-like Accept header and no Cookie header.
    test::TinyHttpServer server(GetParam().status, GetParam().body);
    CurlHttpGet http;
    EXPECT_EQ(Check_Version(http, server.host()), GetParam().newer);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(
        requests[0].starts_with("GET /home/download/GetversionSW.asp?nomesw=DE40217 HTTP/1.0\r\n"))
        << requests[0];
    EXPECT_NE(
        requests[0].find(
            "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"),
        std::string::npos);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
}

// Only replies above 1.000 count as newer. Unparsable bodies and a 500 status give false, even
// when the body names 9.999.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckVersionTest,
    ::testing::Values(ReplyCase{"Equal", "200 OK", "VER. 1.000", false},
                      ReplyCase{"Newer", "200 OK", "VER. 1.001", true},
                      ReplyCase{"LowerCase", "200 OK", "ver. 2.000", true},
                      ReplyCase{"UnknownWithBlanks", "200 OK", " ver. 0.000 ", false},
                      ReplyCase{"NoPrefix", "200 OK", "1.500", true},
                      ReplyCase{"NotANumber", "200 OK", "VER. 1.1a0", false},
                      ReplyCase{"TooShort", "200 OK", "VER. 1", false},
                      ReplyCase{"Empty", "200 OK", "", false},
                      ReplyCase{"ServerError", "500 Internal Server Error", "VER. 9.999", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionCheckTest, ARefusedConnectionCountsAsNoUpdate)
{
    // The server is destroyed at the end of the inner block, so its host no longer accepts
    // connections and the check must return false.
    std::string host;
    {
        test::TinyHttpServer closed("200 OK", "VER. 9.999");
        host = closed.host();
    }
    CurlHttpGet http;
    EXPECT_FALSE(Check_Version(http, host));
}

TEST(VersionCheckTest, TheMakersAddresses)
{
    // Both addresses are built from TELVAN_MAKER_HOST by joining string literals.
    EXPECT_EQ(downloadPageUrl(), "http://" TELVAN_MAKER_HOST "/Home/download/download.asp#RA40217");
    EXPECT_EQ(homePageUrl(), "http://" TELVAN_MAKER_HOST "/HOME/default.asp?frompg=DE40217");
}

} // namespace
} // namespace telvan

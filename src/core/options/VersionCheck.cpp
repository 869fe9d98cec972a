/*
 * Builds the addresses on the maker's web server and decides whether the version the server
 * reports is newer than this program's. Both versions are turned into numbers by Conv_Version
 * before they are compared.
 */
#include "options/VersionCheck.h"

#include "base/ProductInfo.h"
#include "base/Text.h"

namespace telvan {

int Conv_Version(std::string_view text)
{
    // With no blank, the whole text is read as the version. A trailing blank leaves an empty
    // version after trimming, which gives -1.
    const std::size_t blank = text.find(' ');
    const std::string_view version =
        trimView(blank == std::string_view::npos ? text : text.substr(blank + 1));
    if (version.size() < 5)
        return -1;
    // Character 1, the dot, is skipped and never checked, and anything past the fifth character is
    // ignored: "Ver. 1.101" gives "1101", which gives 1101.
    const std::string digits{version[0], version[2], version[3], version[4]};
    return parseIntegerOr(digits, -1);
}

bool Check_Version(HttpGet& http, std::string_view host)
{
    const std::string reply = http.get(versionCheckUrl(host));
    const std::string upper = toUpperAscii(trimView(reply));
    // Upper-casing makes the placeholder reply match in any letter case.
    if (upper.empty() || upper == "VER. 0.000")
        return false;
    const int local = Conv_Version(kProgramVersion);
    const int remote = Conv_Version(trimView(reply));
    // An unreadable version on either side counts as no update.
    return local != -1 && remote != -1 && remote > local;
}

std::string versionCheckUrl(std::string_view host)
{
    return "http://" + std::string(host) +
           "/home/download/GetversionSW.asp?nomesw=" + std::string(kSoftwareCode);
}

std::string downloadPageUrl()
{
    return "http://" + std::string(kMakerHost) + "/Home/download/download.asp#RA40217";
}

std::string homePageUrl()
{
    return "http://" + std::string(kMakerHost) +
           "/HOME/default.asp?frompg=" + std::string(kSoftwareCode);
}

} // namespace telvan

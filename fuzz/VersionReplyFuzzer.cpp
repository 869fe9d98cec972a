/*
 * Passes fuzzed bytes to the version parser and to the version check as if they were the server's
 * reply. Parsing the same text twice must give the same result whenever it falls below -1.
 */
#include "options/VersionCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
class CannedReply : public telvan::HttpGet
{
public:
    // The address asked for is ignored; every request gets the same bytes.
    std::string get(const std::string&) override { return reply; }
    std::string reply;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CannedReply http;
    http.reply.assign(reinterpret_cast<const char*>(data), size);
    const int version = telvan::Conv_Version(http.reply);
    if (version < -1 && version != telvan::Conv_Version(http.reply))
        std::abort();
    // Only has to finish; its result is not checked.
    telvan::Check_Version(http);
    return 0;
}

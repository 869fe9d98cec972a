#include "base/EncodingConversion.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace telvan {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The number of bytes one undecodable unit takes in the given encoding.
std::size_t unitSize(std::string_view encoding)
{
    return encoding.substr(0, 6) == "UTF-16" ? 2 : 1;
}

} // namespace

std::string convertToUtf8(std::string_view bytes, const char* encoding)
{
    std::string result;
    iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return result;
    result.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // An invalid or truncated sequence: replace one unit and go on after it.
        result += kReplacement;
        const std::size_t skip = std::min(inLeft, unitSize(encoding));
        in += skip;
        inLeft -= skip;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return result;
}

} // namespace telvan

#include "lang/TextDecoding.h"

#include <cerrno>
#include <iconv.h>

namespace telvan {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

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

std::string decodeTextFile(std::string_view bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return convertToUtf8(bytes.substr(3), "UTF-8");
    if (startsWith(bytes, "\xFF\xFE"))
        return convertToUtf8(bytes.substr(2), "UTF-16LE");
    if (startsWith(bytes, "\xFE\xFF"))
        return convertToUtf8(bytes.substr(2), "UTF-16BE");
    return convertToUtf8(bytes, "WINDOWS-1252");
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

} // namespace telvan

/*
 * Turns a text file's bytes into UTF-8, picking the encoding from its byte-order mark or else
 * Windows-1252, and splits the decoded text into lines.
 */
#include "lang/TextDecoding.h"

namespace telvan {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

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
    // Ending the loop once `start` reaches the end keeps a final line end from adding an empty
    // line; empty text gives none.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one end, so "a\r\nb" yields two lines, not three.
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

} // namespace telvan

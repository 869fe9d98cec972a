/*
 * Converts between UTF-8 strings and paths by copying the bytes through std::u8string, and answers
 * name and file-type questions without throwing, since an error code turns any failure into false.
 */
#include "base/Paths.h"

#include <algorithm>

namespace telvan {

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool isSafeEntryName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Separators of either platform and control bytes are refused. Bytes of 0x80 and above
        // pass, so UTF-8 names are kept.
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace telvan

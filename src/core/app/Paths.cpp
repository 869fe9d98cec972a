/*
 * Converts between UTF-8 strings and paths, and tests a path's kind without throwing.
 */
#include "app/Paths.h"

namespace telvan {

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // Copying into a u8string makes the path read the bytes as UTF-8.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool isRegularFile(const std::filesystem::path& path)
{
    // Any error gives false, not an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace telvan

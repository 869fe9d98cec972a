#pragma once
// Conversions between UTF-8 texts and file system paths.
#include <filesystem>
#include <string>
#include <string_view>

namespace telvan {

std::filesystem::path pathFromUtf8(std::string_view text);
std::string pathToUtf8(const std::filesystem::path& path);

// A name that stays inside its folder as one entry of its own: not empty, no separator, not "."
// or "..", no control character.
bool isSafeEntryName(std::string_view name);

// True when `path` names an existing regular file (errors count as "no").
bool isRegularFile(const std::filesystem::path& path);
// True when `path` names an existing folder (errors count as "no").
bool isDirectory(const std::filesystem::path& path);

} // namespace telvan

#pragma once
// Reading whole files and replacing files without ever leaving a truncated one behind.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace telvan {

// Writes `bytes` to a temporary file in the target's folder, then renames it over the target.
// On failure the previous target is left as it was and false is returned.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The file's bytes, at most `maxBytes` of them; nullopt when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path,
                                         std::size_t maxBytes = static_cast<std::size_t>(-1));

} // namespace telvan

#pragma once
// A configuration folder: its three project files and the bin folder of its two images.
#include <filesystem>

namespace telvan {

inline constexpr const char* kBinFolder = "bin";
inline constexpr const char* kBank1FileName = "bank1.bin";
inline constexpr const char* kBank2FileName = "bank2.bin";

struct ProjectFiles
{
    std::filesystem::path parGen;
    std::filesystem::path dmxDefaults;
    std::filesystem::path modbusAccess;
};

// The three files of the configuration folder `projectDir`.
ProjectFiles projectFilesIn(const std::filesystem::path& projectDir);

// True when `folder` is a configuration: it holds one of the three project files, or only a bin
// folder that is empty or holds the two images (a configuration just created).
bool holdsConfiguration(const std::filesystem::path& folder);

} // namespace telvan

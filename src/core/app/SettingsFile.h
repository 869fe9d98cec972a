#pragma once
// The settings file Telvan.xml beside the executable.
#include "base/FileIo.h"
#include "lang/TextTable.h"

#include <filesystem>
#include <string>

namespace telvan {

inline constexpr const char* kSettingsFileName = "Telvan.xml";
inline constexpr const char* kDefaultIpAddress = "192.168.2.205";

struct Settings
{
    std::string ProjectName;
    std::string LastIpAddress = kDefaultIpAddress;
    std::string LanguageName = kDefaultLanguage;
    bool EnableInternet = false;
    bool EnableUpdate = false;
    bool JumpFieldTables = false;
    bool DoubleClickAutoSize = false;

    bool operator==(const Settings&) const = default;
};

// Reads leniently: every value that cannot be read takes its default. A missing file, or one
// that is not well-formed XML, gives all defaults.
Settings readSettingsFile(const std::filesystem::path& path);

// Writes the whole element tree; a failed save keeps the old file.
SaveResult writeSettingsFile(const std::filesystem::path& path, const Settings& settings);

} // namespace telvan

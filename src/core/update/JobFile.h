#pragma once
// Ethernet_Update.xml: the job that tells the external updater what to send where.
#include "base/FileIo.h"

#include <filesystem>
#include <string>

namespace telvan {

inline constexpr const char* kJobFileName = "Ethernet_Update.xml";
inline constexpr const char* kFirmwareFileName = "Vur40217.sim";

// The update options of the update dialog, by list index.
enum UpdateOption : int {
    kFirmwareAndConfiguration = 0,
    kFirmwareOnly = 1,
    kConfigurationOnly = 2
};

struct UpdateJob
{
    // The four address fields joined by "." as typed.
    std::string ipAddress;
    int option = kFirmwareAndConfiguration;
    bool readBack = true;
    std::filesystem::path masterDir;
    std::filesystem::path projectDir;
};

// Writes the whole job file, replacing an earlier one; a failed save keeps the old file.
SaveResult Compile_XML_Parameter_New_Boot(const std::filesystem::path& jobFile,
                                          const UpdateJob& job);

} // namespace telvan

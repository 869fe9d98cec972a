#pragma once
// DMX_Default_Values.xml: the default value and mnemonic of every DMX channel.
#include "editors/ParGenFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kDmxDefaultsFileName = "DMX_Default_Values.xml";

namespace dmxdefaults {
inline constexpr const char* kRoot = "DMX_Default_Values";
inline constexpr const char* kVersionComment = "SW_VERSION = 1.000";
inline constexpr const char* kRow = "Row";
inline constexpr const char* kDefaultValue = "Default_Value";
inline constexpr const char* kMnemonic = "Mnemonic";
} // namespace dmxdefaults

// The DMX512 standard carries at most 512 channels in one universe.
inline constexpr int kMaxDmxChannels = 512;

struct DmxChannelRow
{
    std::string defaultValue = "0";
    std::string mnemonic;
    bool operator==(const DmxChannelRow&) const = default;
};

struct DmxChannelCount
{
    int channels = kMaxDmxChannels;
    // How ParGen.xml loaded; Unreadable or Malformed are worth telling the user.
    XmlLoad parGen;
};

// The number of channels the editor lists: DMX_Num_Channels of ParGen.xml, or 512 when the file
// or the element is missing, the text is no integer or the count lies outside 1 to 512.
DmxChannelCount readDmxChannelCount(const std::filesystem::path& parGenFile);

struct DmxDefaultsRead
{
    std::vector<DmxChannelRow> rows;
    FileRead status = FileRead::Missing;
    // Why the file could not be loaded, when it could not.
    std::string reason;
};

// Exactly `channels` rows: the file's first rows by position, the rest "0" and empty.
DmxDefaultsRead readDmxDefaultsFile(const std::filesystem::path& path, int channels);

// Writes one Row per channel; a failed save keeps the old file.
SaveResult writeDmxDefaultsFile(const std::filesystem::path& path,
                                const std::vector<DmxChannelRow>& rows);

// The first row (1-based) whose default value is not an integer from 0 to 255, if any.
std::optional<int> firstInvalidDmxRow(const std::vector<DmxChannelRow>& rows);

} // namespace telvan

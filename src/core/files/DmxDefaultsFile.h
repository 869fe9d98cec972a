#pragma once
// DMX_Default_Values.xml: the default value and mnemonic of every DMX channel.
#include "files/DeviceLimits.h"
#include "files/ParGenFile.h"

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

struct DmxChannelRow
{
    std::string defaultValue = "0";
    std::string mnemonic;
    bool operator==(const DmxChannelRow&) const = default;
};

// One child of the root of DMX_Default_Values.xml (a Row): its attributes, or nothing where the
// attribute is missing. A row's position among the root's children is its channel.
struct DmxRowContent
{
    std::optional<std::string> defaultValue;
    std::optional<std::string> mnemonic;
};

struct DmxDefaultsContentRead
{
    std::vector<DmxRowContent> rows;
    // How the file loaded; a file that is missing, unreadable or malformed gives no rows.
    XmlLoad load;
};

// The one reader of DMX_Default_Values.xml: the first `maxRows` children of the root.
DmxDefaultsContentRead readDmxDefaults(const std::filesystem::path& path, std::size_t maxRows);

struct DmxChannelCount
{
    int channels = static_cast<int>(kDmxChannelSlots);
    // How ParGen.xml loaded; Unreadable or Malformed are worth telling the user.
    XmlLoad parGen;
};

// The number of channels the editor lists: DMX_Num_Channels of ParGen.xml, or 512 when the file
// or the element is missing, the text is no integer or the count lies outside 1 to 512.
DmxChannelCount readDmxChannelCount(const std::filesystem::path& parGenFile);
// The same from a ParGen.xml already read.
int dmxChannelCountOf(const ParGenContent& content);

struct DmxDefaultsRead
{
    std::vector<DmxChannelRow> rows;
    FileRead status = FileRead::Missing;
    // Why the file could not be loaded, when it could not.
    std::string reason;
};

// Exactly `channels` rows: the rows read first by position, the rest "0" and empty.
std::vector<DmxChannelRow> dmxChannelRowsOf(const std::vector<DmxRowContent>& rows, int channels);
// The same read from the file.
DmxDefaultsRead readDmxDefaultsFile(const std::filesystem::path& path, int channels);

// Writes one Row per channel; a failed save keeps the old file.
SaveResult writeDmxDefaultsFile(const std::filesystem::path& path,
                                const std::vector<DmxChannelRow>& rows);

// The rows whose default value is not an integer from 0 to 255, each with its 1-based row:
// every one, or only the first.
std::vector<Problem> dmxRowProblems(const std::vector<DmxChannelRow>& rows, bool firstOnly);

// What OK checks: the first such row, if any.
std::optional<Problem> firstInvalidDmxRow(const std::vector<DmxChannelRow>& rows);

} // namespace telvan

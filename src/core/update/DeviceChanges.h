#pragma once
// What an update changes on a device, in the technician's words: the rules by the table and row
// they come from, the settings by the labels of the communication editor, the DMX defaults by
// channel. Where the rows of a pair of images are not known, the rules are named by their place
// in the device's table instead.
#include "image/ImageDiff.h"
#include "lang/TextTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

// The table the rules of a pair of images came from and the 1-based row of each rule, in the
// order of the device's table.
struct RuleRows
{
    std::string section;
    std::vector<int> rows;
};

struct ImagesWithRows
{
    ImageSet images;
    std::optional<RuleRows> rows;
};

// The images the project files in `folder` build, with their rows; nothing when they cannot be
// built.
std::optional<ImagesWithRows> buildWithRows(const std::filesystem::path& folder);

// `images` with the rows of the project files in `folder`, when those files build exactly these
// rules; without rows otherwise (the images were built from other files).
ImagesWithRows withRowsFrom(const std::filesystem::path& folder, ImageSet images);

struct DeviceChanges
{
    bool none = true;
    // "Modbus Read row 3 no longer sent", or "Baudrate 9600 -> 115200; rules changed: 2".
    std::string summary;
    // One line a difference.
    std::vector<std::string> lines;
};

DeviceChanges describeDeviceChanges(const ImagesWithRows& before, const ImagesWithRows& after,
                                    const LangStrings& strings);

} // namespace telvan

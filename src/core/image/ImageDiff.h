#pragma once
// What changes on a device between two image sets (bank1.bin and bank2.bin), in the device's
// terms: the named fields of the parameter block, the DMX defaults, the rule records, and any
// other byte by offset.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan {

struct FieldChange
{
    std::string field; // named as telvan-cli inspect names it
    std::string oldValue;
    std::string newValue;
};

struct DmxChange
{
    int channel = 0; // 1 to 512
    std::uint8_t oldValue = 0;
    std::uint8_t newValue = 0;
};

enum class RuleChangeKind { Changed, Added, Removed };

struct RuleChange
{
    std::size_t slot = 0;
    RuleChangeKind change = RuleChangeKind::Changed;
    // Every field of an added or removed record (its other side empty), the differing ones of a
    // changed record.
    std::vector<FieldChange> fields;
};

struct ReservedChange
{
    const char* file = ""; // "bank1.bin" or "bank2.bin"
    std::size_t offset = 0;
    std::uint8_t oldValue = 0;
    std::uint8_t newValue = 0;
};

struct ImageDiff
{
    std::vector<FieldChange> parameters;
    std::vector<DmxChange> dmx;
    std::vector<RuleChange> rules;
    std::vector<ReservedChange> reserved;

    bool empty() const
    {
        return parameters.empty() && dmx.empty() && rules.empty() && reserved.empty();
    }
};

// Images of their full sizes (2048 bytes; 512 + 1024 x 32 bytes), as the readers of image sets
// make sure; an image of another size is compared as if cut or filled with zeros to its size.
ImageDiff diffImages(std::span<const std::uint8_t> oldBank1, std::span<const std::uint8_t> oldBank2,
                     std::span<const std::uint8_t> newBank1,
                     std::span<const std::uint8_t> newBank2);

// The two images of a device, as read from their files.
struct ImageSet
{
    std::string bank1;
    std::string bank2;
};

// bank1.bin and bank2.bin of `folder`, when both can be read and have their sizes.
std::optional<ImageSet> readImageSet(const std::filesystem::path& folder);

ImageDiff diffImageSets(const ImageSet& before, const ImageSet& after);

const char* ruleChangeName(RuleChangeKind kind); // "changed", "added", "removed"

// One line a difference: "ModbusBaudRate: 9600 -> 115200", "DMX channel 12: 0 -> 255",
// "rule slot 3 changed: address 10 -> 11", "bank1.bin byte 130: 0 -> 7".
std::vector<std::string> diffLines(const ImageDiff& diff);

// "ModbusBaudRate 9600 -> 115200; 3 rules changed; 12 DMX defaults changed", or "no change".
std::string diffSummary(const ImageDiff& diff);

} // namespace telvan

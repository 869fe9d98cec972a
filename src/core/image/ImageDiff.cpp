/*
 * Compares two image pairs and reports the differences in the names and formats the image
 * inspector uses. diffImages first brings each image to its full size. It then compares the
 * parameter block through inspectBank1's formatted fields and stored checksum, the DMX defaults
 * byte by byte, and each rule slot through its parsed fields, and it files every other differing
 * byte as reserved. readImageSet and diffImageSets feed it from files. diffLines and diffSummary
 * turn a result into one line per difference or into a single sentence.
 */
#include "image/ImageDiff.h"

#include "base/FileIo.h"
#include "image/ImageInspector.h"
#include "image/ImagePairWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include <algorithm>
#include <array>
#include <functional>

namespace telvan {

namespace {

// The named bytes of a rule record, as parseRuleRecord reads them.
constexpr std::array<std::pair<std::size_t, std::size_t>, 13> kRuleFieldBytes = {{
    {rulefield::kPosition, 2},
    {rulefield::kStartBit, 2},
    {rulefield::kPollTime, 4},
    {rulefield::kSlaveId, 1},
    {rulefield::kFunctionCode, 1},
    {rulefield::kAddress, 2},
    {rulefield::kNPoint, 2},
    {rulefield::kTopicIndex, 2},
    {rulefield::kMaxError, 4},
    {rulefield::kDataFormat, 1},
    {rulefield::kOperationCode, 1},
    {rulefield::kByteCount, 1},
    {rulefield::kOptions, 1},
}};

// A field at offset o of width w covers bytes o to o + w - 1; record bytes outside every field are
// reported as reserved.
bool isRuleFieldByte(std::size_t offset)
{
    return std::any_of(kRuleFieldBytes.begin(), kRuleFieldBytes.end(), [&](const auto& field) {
        return offset >= field.first && offset < field.first + field.second;
    });
}

// The fields of a record in the order and with the names of inspect's JSON.
std::vector<NamedValue> ruleFields(const RuleRecord& rule)
{
    // diffImages pairs the two lists by index, so both sides must come from this function and keep
    // this order.
    return {{"slave", std::to_string(rule.SlaveId)},
            {"function", functionName(rule.FunctionCode)},
            {"address", std::to_string(rule.Address)},
            {"points", std::to_string(rule.NPoint)},
            {"pollTime", std::to_string(rule.PollTime)},
            {"position", std::to_string(rule.Position)},
            {"startBit", std::to_string(rule.StartBit)},
            {"byteCount", std::to_string(rule.ByteCount)},
            {"options", optionNames(rule.Options)},
            {"dataFormat", dataFormatNames(rule.DataFormat)},
            {"operation", operationName(rule.OperationCode)},
            {"topic", std::to_string(rule.TopicIndex)},
            {"maxError", std::to_string(rule.MaxError)}};
}

bool isUsed(std::span<const std::uint8_t> record)
{
    // A record of all zero bytes is taken as an empty slot, which decides added and removed below.
    return std::any_of(record.begin(), record.end(), [](std::uint8_t b) { return b != 0; });
}

} // namespace

namespace {

// `image` cut or filled with zeros to `size` bytes, or the image itself when it has that size.
std::span<const std::uint8_t> sized(std::span<const std::uint8_t> image, std::size_t size,
                                    std::vector<std::uint8_t>& copy)
{
    // Only when the size differs is a copy made.
    if (image.size() == size)
        return image;
    // A short image is padded with zeros and a long one cut, so the indexing in diffImages stays
    // inside the spans; copy must outlive the returned span.
    copy.assign(size, 0);
    std::copy_n(image.begin(), std::min(size, image.size()), copy.begin());
    return copy;
}

} // namespace

ImageDiff diffImages(std::span<const std::uint8_t> oldBank1, std::span<const std::uint8_t> oldBank2,
                     std::span<const std::uint8_t> newBank1, std::span<const std::uint8_t> newBank2)
{
    // These buffers live until the function returns, keeping any resized span valid.
    std::vector<std::uint8_t> copies[4];
    oldBank1 = sized(oldBank1, kParameterBlockSize, copies[0]);
    oldBank2 = sized(oldBank2, kBank2Size, copies[1]);
    newBank1 = sized(newBank1, kParameterBlockSize, copies[2]);
    newBank2 = sized(newBank2, kBank2Size, copies[3]);
    ImageDiff diff;
    const Bank1Report before = inspectBank1(oldBank1);
    const Bank1Report after = inspectBank1(newBank1);
    // Both reports list the fields in kNamedFields order, so comparing by index pairs like with
    // like.
    for (std::size_t index = 0; index < before.fields.size(); ++index)
        if (before.fields[index].value != after.fields[index].value)
            diff.parameters.push_back(
                {before.fields[index].name, before.fields[index].value, after.fields[index].value});
    // The stored checksum is not among the named fields, so it is compared on its own under the
    // name BlockChecksum.
    if (before.storedChecksum != after.storedChecksum)
        diff.parameters.push_back({"BlockChecksum", std::to_string(before.storedChecksum),
                                   std::to_string(after.storedChecksum)});
    // Bytes from the checksum on count as named, so only unnamed bytes before it can appear here.
    for (std::size_t offset = 0; offset < block::kChecksum; ++offset)
        if (!isNamedBank1Byte(offset) && oldBank1[offset] != newBank1[offset])
            diff.reserved.push_back({"bank1.bin", offset, oldBank1[offset], newBank1[offset]});

    // Channels are reported 1-based: byte 0 of bank 2 is channel 1.
    for (std::size_t channel = 0; channel < kDmxChannelSlots; ++channel)
        if (oldBank2[channel] != newBank2[channel])
            diff.dmx.push_back(
                {static_cast<int>(channel) + 1, oldBank2[channel], newBank2[channel]});

    for (std::size_t slot = 0; slot < kRuleSlots; ++slot) {
        // Records follow the DMX defaults; with 512 channels and 32-byte records, slot 2 starts at
        // byte 576.
        const std::size_t start = kDmxChannelSlots + slot * kRuleRecordSize;
        const auto oldRecord = oldBank2.subspan(start).first<kRuleRecordSize>();
        const auto newRecord = newBank2.subspan(start).first<kRuleRecordSize>();
        // Identical records produce nothing, not even reserved bytes.
        if (std::equal(oldRecord.begin(), oldRecord.end(), newRecord.begin()))
            continue;
        const bool wasUsed = isUsed(oldRecord), isNowUsed = isUsed(newRecord);
        // A record that was all zeros counts as added, one that becomes all zeros as removed, and
        // anything else as changed.
        RuleChange change{.slot = slot,
                          .change = !wasUsed     ? RuleChangeKind::Added
                                    : !isNowUsed ? RuleChangeKind::Removed
                                                 : RuleChangeKind::Changed,
                          .fields = {}};
        const std::vector<NamedValue> before = ruleFields(parseRuleRecord(oldRecord));
        const std::vector<NamedValue> after = ruleFields(parseRuleRecord(newRecord));
        for (std::size_t index = 0; index < before.size(); ++index) {
            const bool differs = before[index].value != after[index].value;
            // Added and removed records list every field, while changed ones list only the fields
            // whose text differs.
            if (change.change == RuleChangeKind::Changed ? differs : true)
                change.fields.push_back({before[index].name,
                                         wasUsed ? before[index].value : std::string(),
                                         isNowUsed ? after[index].value : std::string()});
        }
        // A changed record that differs only in reserved bytes gets no rule entry; those bytes are
        // still listed by the loop below.
        if (!change.fields.empty() || change.change != RuleChangeKind::Changed)
            diff.rules.push_back(std::move(change));
        // Reserved offsets are given from the start of bank2.bin, not from the record.
        for (std::size_t byte = 0; byte < kRuleRecordSize; ++byte)
            if (!isRuleFieldByte(byte) && oldRecord[byte] != newRecord[byte])
                diff.reserved.push_back(
                    {"bank2.bin", start + byte, oldRecord[byte], newRecord[byte]});
    }
    return diff;
}

std::optional<ImageSet> readImageSet(const std::filesystem::path& folder)
{
    // A missing or unreadable file, or one of the wrong size, gives no set, so images read this
    // way are never padded or cut.
    FileBytes bank1 = readRegularFile(folder / kBank1FileName);
    FileBytes bank2 = readRegularFile(folder / kBank2FileName);
    if (!bank1 || !bank2 || bank1.bytes.size() != kParameterBlockSize ||
        bank2.bytes.size() != kBank2Size)
        return std::nullopt;
    return ImageSet{std::move(bank1.bytes), std::move(bank2.bytes)};
}

ImageDiff diffImageSets(const ImageSet& before, const ImageSet& after)
{
    // The strings hold raw bytes; the span views them in place.
    const auto bytes = [](const std::string& text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size());
    };
    return diffImages(bytes(before.bank1), bytes(before.bank2), bytes(after.bank1),
                      bytes(after.bank2));
}

const char* ruleChangeName(RuleChangeKind kind)
{
    switch (kind) {
    case RuleChangeKind::Changed:
        return "changed";
    case RuleChangeKind::Added:
        return "added";
    case RuleChangeKind::Removed:
        return "removed";
    }
    // Reached only for a value outside the enum.
    return "";
}

std::vector<std::string> diffLines(const ImageDiff& diff)
{
    std::vector<std::string> lines;
    // Lines come in a fixed order: parameters, DMX channels, rules, then reserved bytes.
    for (const FieldChange& field : diff.parameters)
        lines.push_back(field.field + ": " + field.oldValue + " -> " + field.newValue);
    for (const DmxChange& dmx : diff.dmx)
        lines.push_back("DMX channel " + std::to_string(dmx.channel) + ": " +
                        std::to_string(dmx.oldValue) + " -> " + std::to_string(dmx.newValue));
    for (const RuleChange& rule : diff.rules) {
        std::string line =
            "rule slot " + std::to_string(rule.slot) + " " + ruleChangeName(rule.change);
        std::string separator = ": ";
        // The first field follows ": " and the rest follow ", ", giving for example "rule slot 3
        // added: slave 1, function read coils, …".
        for (const FieldChange& field : rule.fields) {
            line += separator + field.field + " ";
            // Added records show only the new value and removed ones only the old value.
            line += rule.change == RuleChangeKind::Changed
                        ? field.oldValue + " -> " + field.newValue
                    : rule.change == RuleChangeKind::Added ? field.newValue
                                                           : field.oldValue;
            separator = ", ";
        }
        lines.push_back(line);
    }
    for (const ReservedChange& reserved : diff.reserved)
        lines.push_back(std::string(reserved.file) + " reserved byte " +
                        std::to_string(reserved.offset) + ": " + std::to_string(reserved.oldValue) +
                        " -> " + std::to_string(reserved.newValue));
    return lines;
}

std::string diffSummary(const ImageDiff& diff)
{
    if (diff.empty())
        return "no change";
    std::vector<std::string> parts;
    for (const FieldChange& field : diff.parameters)
        if (field.field != "BlockChecksum")
            parts.push_back(field.field + " " + field.oldValue + " -> " + field.newValue);
    const auto count = [&](RuleChangeKind kind) {
        return std::count_if(diff.rules.begin(), diff.rules.end(),
                             [&](const RuleChange& rule) { return rule.change == kind; });
    };
    // Kinds are counted in the fixed order changed, added, removed, and a zero count is left out,
    // giving for example "1 rule added".
    for (RuleChangeKind kind :
         {RuleChangeKind::Changed, RuleChangeKind::Added, RuleChangeKind::Removed})
        if (const auto n = count(kind))
            parts.push_back(std::to_string(n) + (n == 1 ? " rule " : " rules ") +
                            ruleChangeName(kind));
    if (!diff.dmx.empty())
        parts.push_back(std::to_string(diff.dmx.size()) +
                        (diff.dmx.size() == 1 ? " DMX default changed" : " DMX defaults changed"));
    // Counts reserved bytes from both files together.
    if (!diff.reserved.empty())
        parts.push_back(std::to_string(diff.reserved.size()) + " reserved bytes changed");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    // Since the diff is not empty, empty parts can only mean the checksum was the sole difference.
    return text.empty() ? "only the checksum changed" : text;
}

} // namespace telvan

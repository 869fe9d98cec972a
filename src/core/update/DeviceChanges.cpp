/*
 * Turns two pairs of device images into readable lines and a one-line summary. Settings come from
 * the image diff and are named by the editor's labels. Rules are compared by table and row when
 * both sides know their rows, and otherwise by slot through the diff's own lines. DMX defaults and
 * reserved bytes follow. The rows come from rebuilding the project files: buildWithRows builds
 * them, and withRowsFrom attaches them to images from elsewhere only when their rule bytes match
 * exactly.
 */
#include "update/DeviceChanges.h"

#include "files/AccessColumns.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "image/RuleRecordLayout.h"
#include "lang/Problem.h"

#include <algorithm>
#include <map>
#include <utility>

namespace telvan {

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A settings field as the communication editor labels it; empty for the fields the device
// derives (checksum, rule count, table addresses), which the rules' own lines account for.
std::string settingLabel(const std::string& field, const LangStrings& strings)
{
    // Strips trailing colons and spaces from the label text, so "Timeout: " becomes "Timeout".
    const auto label = [&](Msg id) {
        std::string text = strings[id];
        while (!text.empty() && (text.back() == ':' || text.back() == ' '))
            text.pop_back();
        return text;
    };
    static const std::map<std::string, Msg, std::less<>> kLabels = {
        {"ModbusTimeout", Msg::TimeoutLabel},   {"ModbusCyclicDelay", Msg::CyclicDelayLabel},
        {"IpAddress", Msg::IpAddressLabel},     {"SubnetMask", Msg::SubnetMaskLabel},
        {"GatewayAddress", Msg::GatewayEnable}, {"ModbusSerialRs232", Msg::SerialLabel},
        {"ModbusBaudRate", Msg::BaudRateLabel}, {"ModbusParity", Msg::ParityLabel},
        {"ModbusStopBits", Msg::StopBitsLabel}};
    if (const auto found = kLabels.find(field); found != kLabels.end())
        return label(found->second);
    // Each DMX channel count is named by the direction label, the direction item (index 0 for in,
    // 1 for out) and the channels label.
    if (field == "DmxInChannels" || field == "DmxOutChannels")
        return label(Msg::DmxDirectionLabel) + " " +
               kDmxDirectionItems[field == "DmxInChannels" ? 0 : 1] + ", " +
               label(Msg::DmxChannelsLabel);
    if (field == "BlockChecksum" || field == "RuleCount")
        return {};
    // Any other field keeps its own name, so a field without a label still shows.
    return field;
}

using RowKey = std::pair<std::string, int>;

// Requires side.rows. Bank 2 holds the DMX channel slots first, then one record of kRuleRecordSize
// bytes per rule in row order, so slot i starts at kDmxChannelSlots + i * kRuleRecordSize. emplace
// keeps the first record when two slots name the same row.
std::map<RowKey, RuleRecord> recordsByRow(const ImagesWithRows& side)
{
    std::map<RowKey, RuleRecord> records;
    const auto bank2 = bytesOf(side.images.bank2);
    for (std::size_t slot = 0; slot < side.rows->rows.size(); ++slot)
        records.emplace(
            RowKey{side.rows->section, side.rows->rows[slot]},
            parseRuleRecord(
                bank2.subspan(kDmxChannelSlots + slot * kRuleRecordSize).first<kRuleRecordSize>()));
    return records;
}

std::string yesNo(bool set)
{
    return set ? "Y" : "N";
}

// The fields of a rule by the editor's column names, with the values the device gets.
std::vector<std::pair<std::string, std::string>>
ruleFields(const std::string& section, const RuleRecord& rule, const LangStrings& strings)
{
    const auto heading = [&](const char* attribute) {
        return columnHeading(section, attribute, strings);
    };
    // ruleLinesByRow relies on this order: it takes indices 0, 1, 2, 3 and 6 for slave, type,
    // address, points and position, and it pairs old and new fields by index.
    return {
        {heading(access::kSlaveId), std::to_string(rule.SlaveId)},
        {heading(access::kType), functionText(rule.FunctionCode, strings)},
        {heading(access::kAddress), std::to_string(rule.Address)},
        {heading(access::kNPoint), std::to_string(rule.NPoint)},
        {heading(access::kPollTime), std::to_string(rule.PollTime)},
        {heading(access::kMaxError), std::to_string(rule.MaxError)},
        {heading(access::kPosition), std::to_string(rule.Position)},
        {heading(access::kBit), std::to_string(rule.StartBit)},
        {heading(access::kSwap), yesNo(rule.Options & options::kSwap)},
        {heading(access::kSwapWord), yesNo(rule.Options & options::kSwapWord)},
        {heading(access::kOnChange), yesNo(rule.Options & options::kOnChange)},
        {heading(access::kOnCommand), yesNo(rule.Options & options::kOnCommand)},
        {heading(access::kIndexTopic), std::to_string(rule.TopicIndex)},
        {heading(access::kFloatConv), yesNo(rule.DataFormat & dataformat::kFloatConversion)},
        {heading(access::kEndian), yesNo(rule.DataFormat & dataformat::kLittleEndian)},
        {heading(access::kSigned), yesNo(rule.DataFormat & dataformat::kSigned)},
        {heading(access::kOperation), operationName(rule.OperationCode)},
    };
}

struct RowCounts
{
    int changed = 0;
    int removed = 0;
    int added = 0;
};

// The rules compared row by row; returns the lines and counts the kinds.
std::vector<std::string> ruleLinesByRow(const ImagesWithRows& before, const ImagesWithRows& after,
                                        const LangStrings& strings, RowCounts& counts)
{
    const std::map<RowKey, RuleRecord> old = recordsByRow(before);
    const std::map<RowKey, RuleRecord> now = recordsByRow(after);
    // Collects the keys of both sides once each: the old ones, then the new ones not seen before.
    std::vector<RowKey> keys;
    for (const auto& [key, record] : old)
        keys.push_back(key);
    for (const auto& [key, record] : now)
        if (!old.contains(key))
            keys.push_back(key);
    // The Read table before the Write table, each by row.
    std::sort(keys.begin(), keys.end());

    std::vector<std::string> lines;
    for (const RowKey& key : keys) {
        const auto wasSent = old.find(key);
        const auto isSent = now.find(key);
        const auto about = [&](Msg id) {
            return withValues(strings[id],
                              {tableHeading(key.first, strings), std::to_string(key.second)});
        };
        // A row on both sides with equal records gives no line and no count.
        if (isSent == now.end()) {
            ++counts.removed;
            lines.push_back(about(Msg::ChangeRowNoLongerSent));
        } else if (wasSent == old.end()) {
            ++counts.added;
            std::string line = about(Msg::ChangeRowNowSent);
            const auto fields = ruleFields(key.first, isSent->second, strings);
            std::string separator = ": ";
            // Slave, type, address, points and position say which data the rule moves.
            for (std::size_t field : {0, 1, 2, 3, 6}) {
                line += separator + fields[field].first + " " + fields[field].second;
                separator = ", ";
            }
            lines.push_back(line);
        } else if (!(wasSent->second == isSent->second)) {
            ++counts.changed;
            const auto from = ruleFields(key.first, wasSent->second, strings);
            const auto to = ruleFields(key.first, isSent->second, strings);
            std::string line = about(Msg::ChangeRowChanged);
            std::string separator = ": ";
            // Only fields whose text differs are listed, as in "Address 10 -> 12".
            for (std::size_t field = 0; field < from.size(); ++field)
                if (from[field].second != to[field].second) {
                    line += separator + from[field].first + " " + from[field].second + " -> " +
                            to[field].second;
                    separator = ", ";
                }
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

std::optional<ImagesWithRows> buildWithRows(const std::filesystem::path& folder)
{
    // Any problem in the build yields nothing rather than partial images.
    const ImageBuild build = buildImages(folder);
    if (build.problem())
        return std::nullopt;
    const auto text = [](std::span<const std::uint8_t> bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    const Configuration& configuration = build.loaded.configuration;
    std::vector<int> rows;
    rows.reserve(configuration.sent.size());
    // recordsByRow pairs the nth row with the nth rule slot, so this order must be the order of
    // the slots.
    for (const SentRule& rule : configuration.sent)
        rows.push_back(rule.row);
    const char* section = configuration.usedTable() == AccessTableKind::Read
                              ? access::kReadSection
                              : access::kWriteSection;
    return ImagesWithRows{{text(build.images.bank1), text(build.images.bank2)},
                          RuleRows{section, std::move(rows)}};
}

ImagesWithRows withRowsFrom(const std::filesystem::path& folder, ImageSet images)
{
    std::optional<ImagesWithRows> built = buildWithRows(folder);
    // Only bank 2 past the DMX slots is compared. Differing DMX defaults or bank 1 settings still
    // keep the rows, while any differing rule byte or length drops them.
    const bool sameRules =
        built && built->images.bank2.size() == images.bank2.size() &&
        std::equal(built->images.bank2.begin() + kDmxChannelSlots, built->images.bank2.end(),
                   images.bank2.begin() + kDmxChannelSlots);
    return {std::move(images), sameRules ? std::move(built->rows) : std::nullopt};
}

DeviceChanges describeDeviceChanges(const ImagesWithRows& before, const ImagesWithRows& after,
                                    const LangStrings& strings)
{
    const ImageDiff diff = diffImageSets(before.images, after.images);
    DeviceChanges changes;
    std::vector<std::string> summary;
    // Setting lines read "label: old -> new" and summary parts read "label old -> new"; fields
    // with an empty label are left out of both.
    for (const FieldChange& field : diff.parameters) {
        const std::string label = settingLabel(field.field, strings);
        if (label.empty())
            continue;
        const std::string change = label + " " + field.oldValue + " -> " + field.newValue;
        changes.lines.push_back(label + ": " + field.oldValue + " -> " + field.newValue);
        summary.push_back(change);
    }

    RowCounts counts;
    std::vector<std::string> ruleLines;
    if (before.rows && after.rows) {
        ruleLines = ruleLinesByRow(before, after, strings, counts);
    } else {
        // Without rows on both sides, the lines come from diffLines on a diff holding only the
        // rules, and each rule change is counted by its kind.
        ImageDiff bySlot;
        bySlot.rules = diff.rules;
        ruleLines = diffLines(bySlot);
        for (const RuleChange& rule : diff.rules)
            ++(rule.change == RuleChangeKind::Added     ? counts.added
               : rule.change == RuleChangeKind::Removed ? counts.removed
                                                        : counts.changed);
    }
    const int ruleChanges = counts.changed + counts.removed + counts.added;
    // With one rule change and nothing else, the summary is that rule's line cut at its first
    // colon, e.g. "Modbus Read row 3 no longer sent"; a line without a colon is kept whole.
    // Otherwise each nonzero count adds its own part.
    if (ruleChanges == 1 && summary.empty() && diff.dmx.empty()) {
        // One rule alone is said whole, up to the list of its fields.
        summary.push_back(ruleLines.front().substr(0, ruleLines.front().find(':')));
    } else {
        for (const auto& [count, id] : {std::pair{counts.changed, Msg::ChangesRulesChanged},
                                        std::pair{counts.removed, Msg::ChangesRulesNoLongerSent},
                                        std::pair{counts.added, Msg::ChangesRulesNowSent}})
            if (count != 0)
                summary.push_back(withValues(strings[id], {std::to_string(count)}));
    }
    // Lines keep this order: settings, rules, DMX channels, then reserved bytes.
    changes.lines.insert(changes.lines.end(), ruleLines.begin(), ruleLines.end());

    for (const DmxChange& dmx : diff.dmx)
        changes.lines.push_back(
            withValues(strings[Msg::ChangesDmxChannel],
                       {std::to_string(dmx.channel), std::to_string(dmx.oldValue),
                        std::to_string(dmx.newValue)}));
    if (!diff.dmx.empty())
        summary.push_back(
            withValues(strings[Msg::ChangesDmxDefaults], {std::to_string(diff.dmx.size())}));

    ImageDiff reserved;
    reserved.reserved = diff.reserved;
    for (std::string& line : diffLines(reserved))
        changes.lines.push_back(std::move(line));
    if (!diff.reserved.empty())
        summary.push_back(std::to_string(diff.reserved.size()) + " reserved bytes changed");

    // none depends on the lines alone, and when it holds the joined summary is replaced by the
    // ChangesNone text.
    changes.none = changes.lines.empty();
    for (const std::string& part : summary)
        changes.summary += (changes.summary.empty() ? "" : "; ") + part;
    if (changes.none)
        changes.summary = strings[Msg::ChangesNone];
    return changes;
}

} // namespace telvan

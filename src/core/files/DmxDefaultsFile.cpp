/*
 * Reads and writes DMX_Default_Values.xml and works out from ParGen.xml how many channels to list.
 * readDmxDefaults collects the raw attributes of the root's children. dmxChannelRowsOf pads or
 * cuts those rows to the channel count, filling gaps with defaults, and readDmxDefaultsFile chains
 * the two steps. writeDmxDefaultsFile builds a new document from the rows. dmxRowProblems checks
 * the default values through a ProblemSink that may stop after the first problem.
 */
#include "files/DmxDefaultsFile.h"

#include "base/Text.h"
#include "base/XmlFile.h"

namespace telvan {

namespace fs = std::filesystem;

DmxChannelCount readDmxChannelCount(const fs::path& parGenFile)
{
    ParGenRead read = readParGen(parGenFile);
    DmxChannelCount count;
    count.parGen = std::move(read.load);
    count.channels = dmxChannelCountOf(read.content);
    return count;
}

int dmxChannelCountOf(const ParGenContent& content)
{
    // A missing element is parsed from an empty text. Anything that gives no integer, or an
    // integer outside 1 to 512 such as 0 or 600, falls back to kDmxChannelSlots.
    const std::optional<std::int32_t> channels = parseInteger(content.dmxChannels.value_or(""));
    return channels && *channels >= 1 && *channels <= static_cast<int>(kDmxChannelSlots)
               ? *channels
               : static_cast<int>(kDmxChannelSlots);
}

DmxDefaultsContentRead readDmxDefaults(const fs::path& path, std::size_t maxRows)
{
    DmxDefaultsContentRead result;
    pugi::xml_document document;
    result.load = loadXmlFile(path, document);
    // On a failed load the result carries only the load status and reason, with no rows.
    if (!result.load)
        return result;
    // A missing attribute stays distinct from an empty one, so dmxChannelRowsOf keeps the default
    // "0" only where the attribute is absent.
    const auto attribute = [](pugi::xml_node row, const char* name) {
        const pugi::xml_attribute found = row.attribute(name);
        return found ? std::optional<std::string>(found.value()) : std::nullopt;
    };
    // Every child node counts as a row whatever its name, and reading stops after `maxRows` of
    // them.
    for (pugi::xml_node child = documentRoot(document).first_child();
         child && result.rows.size() < maxRows; child = child.next_sibling())
        result.rows.push_back({attribute(child, dmxdefaults::kDefaultValue),
                               attribute(child, dmxdefaults::kMnemonic)});
    return result;
}

std::vector<DmxChannelRow> dmxChannelRowsOf(const std::vector<DmxRowContent>& rows, int channels)
{
    // Rows start as "0" with an empty mnemonic. Read rows beyond `channels` are dropped, and
    // channels past the read rows keep those defaults.
    std::vector<DmxChannelRow> channelRows(static_cast<std::size_t>(channels));
    for (std::size_t row = 0; row < rows.size() && row < channelRows.size(); ++row) {
        if (rows[row].defaultValue)
            channelRows[row].defaultValue = *rows[row].defaultValue;
        if (rows[row].mnemonic)
            channelRows[row].mnemonic = *rows[row].mnemonic;
    }
    return channelRows;
}

DmxDefaultsRead readDmxDefaultsFile(const fs::path& path, int channels)
{
    // Passing `channels` as the row limit means no more rows are read than will be kept.
    DmxDefaultsContentRead read = readDmxDefaults(path, static_cast<std::size_t>(channels));
    // The rows are built even when the load failed, so a missing file still yields `channels`
    // default rows.
    return {.rows = dmxChannelRowsOf(read.rows, channels),
            .status = read.load.status,
            .reason = std::move(read.load.reason)};
}

SaveResult writeDmxDefaultsFile(const fs::path& path, const std::vector<DmxChannelRow>& rows)
{
    pugi::xml_document document;
    // The version comment is appended to the document after the root, so it follows the root
    // element in the saved file.
    pugi::xml_node root = document.append_child(dmxdefaults::kRoot);
    document.append_child(pugi::node_comment).set_value(dmxdefaults::kVersionComment);
    for (const DmxChannelRow& row : rows) {
        pugi::xml_node element = root.append_child(dmxdefaults::kRow);
        element.append_attribute(dmxdefaults::kDefaultValue).set_value(row.defaultValue.c_str());
        element.append_attribute(dmxdefaults::kMnemonic).set_value(row.mnemonic.c_str());
    }
    return saveXmlFile(document, path);
}

std::vector<Problem> dmxRowProblems(const std::vector<DmxChannelRow>& rows, bool firstOnly)
{
    ProblemSink sink(firstOnly);
    for (std::size_t index = 0; index < rows.size() && !sink.done(); ++index) {
        // Text that does not parse reads as -1 and fails like a negative value. For example, "256"
        // and "abc" both fail, while "0" and "255" pass.
        const int value = parseIntegerOr(rows[index].defaultValue, -1);
        if (value < 0 || value > 255)
            sink.add({.message = Msg::DmxDefaultValueRange,
                      .row = static_cast<int>(index) + 1,
                      .attribute = dmxdefaults::kDefaultValue});
    }
    return std::move(sink.problems());
}

std::optional<Problem> firstInvalidDmxRow(const std::vector<DmxChannelRow>& rows)
{
    return firstProblem(dmxRowProblems(rows, true));
}

} // namespace telvan

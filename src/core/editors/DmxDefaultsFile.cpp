/*
 * Reads the DMX channel count from ParGen.xml, and reads, writes and checks the file of
 * per-channel default values and mnemonics. readDmxChannelCount gives the number of rows the
 * editor lists. readDmxDefaultsFile fills exactly that many rows by position. writeDmxDefaultsFile
 * saves them back as one Row element each, and firstInvalidDmxRow finds the first row whose value
 * lies outside 0 to 255.
 */
#include "editors/DmxDefaultsFile.h"

#include "base/Text.h"
#include "base/XmlFile.h"

namespace telvan {

namespace fs = std::filesystem;

DmxChannelCount readDmxChannelCount(const fs::path& parGenFile)
{
    DmxChannelCount count;
    pugi::xml_document document;
    count.parGen = loadXmlFile(parGenFile, document);
    if (!count.parGen)
        return count;
    const pugi::xml_node node = documentRoot(document).child(pargen::kDmxChannels);
    if (!node)
        return count;
    // Text that is no integer parses to kMaxDmxChannels, which passes the range test, and a count
    // such as 0 or 600 leaves the 512 that DmxChannelCount starts with.
    const int channels = parseIntegerOr(node.text().get(), kMaxDmxChannels);
    if (channels >= 1 && channels <= kMaxDmxChannels)
        count.channels = channels;
    return count;
}

DmxDefaultsRead readDmxDefaultsFile(const fs::path& path, int channels)
{
    DmxDefaultsRead result;
    // Sizing before the load means a missing or broken file still yields `channels` rows holding
    // "0" and an empty mnemonic.
    result.rows.resize(static_cast<std::size_t>(channels));
    pugi::xml_document document;
    XmlLoad load = loadXmlFile(path, document);
    result.status = load.status;
    result.reason = std::move(load.reason);
    if (result.status != FileRead::Read)
        return result;
    auto row = result.rows.begin();
    // Stops when either runs out: file rows beyond `channels` are dropped, and an attribute a row
    // lacks leaves that row's default.
    for (pugi::xml_node child = documentRoot(document).first_child();
         child && row != result.rows.end(); child = child.next_sibling(), ++row) {
        if (const pugi::xml_attribute value = child.attribute(dmxdefaults::kDefaultValue))
            row->defaultValue = value.value();
        if (const pugi::xml_attribute mnemonic = child.attribute(dmxdefaults::kMnemonic))
            row->mnemonic = mnemonic.value();
    }
    return result;
}

SaveResult writeDmxDefaultsFile(const fs::path& path, const std::vector<DmxChannelRow>& rows)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(dmxdefaults::kRoot);
    document.append_child(pugi::node_comment).set_value(dmxdefaults::kVersionComment);
    for (const DmxChannelRow& row : rows) {
        pugi::xml_node element = root.append_child(dmxdefaults::kRow);
        element.append_attribute(dmxdefaults::kDefaultValue).set_value(row.defaultValue.c_str());
        element.append_attribute(dmxdefaults::kMnemonic).set_value(row.mnemonic.c_str());
    }
    return saveXmlFile(document, path);
}

std::optional<int> firstInvalidDmxRow(const std::vector<DmxChannelRow>& rows)
{
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Unparseable or empty text becomes -1 and fails like an out-of-range value; vector index
        // 0 is reported as row 1.
        const int value = parseIntegerOr(rows[index].defaultValue, -1);
        if (value < 0 || value > 255)
            return static_cast<int>(index) + 1;
    }
    return std::nullopt;
}

} // namespace telvan

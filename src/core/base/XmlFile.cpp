#include "base/XmlFile.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"
#include "base/XmlWellFormedness.h"

#include <optional>

#include <sstream>

namespace telvan {

XmlLoad loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document)
{
    document.reset();
    if (path.empty())
        return {FileRead::Missing, {}};
    const FileBytes file = readRegularFile(path);
    switch (file.status) {
    case ReadStatus::Missing:
        return {FileRead::Missing, {}};
    case ReadStatus::Unreadable:
        return {FileRead::Unreadable, file.reason};
    case ReadStatus::Read:
        break;
    }
    return parseXml(file.bytes, document);
}

XmlLoad parseXml(std::string_view bytes, pugi::xml_document& document)
{
    document.reset();
    const WellFormedness gate = checkWellFormed(bytes);
    if (!gate.wellFormed)
        return {FileRead::Malformed, gate.problem};
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!gate.foreignEncoding.empty()) {
        converted = convertToUtf8(bytes, gate.foreignEncoding.c_str());
        bytes = converted;
        encoding = pugi::encoding_utf8;
    }
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), kXmlParseOptions, encoding);
    if (!parsed) {
        document.reset();
        return {FileRead::Malformed, parsed.description()};
    }
    return {FileRead::Read, {}};
}

namespace {

// "Modbus_Read row 3": the element's parent, its name and its place among the parent's children
// of that name, as a user finds the row in the editor.
std::string placeOf(const pugi::xml_node& element)
{
    int position = 1;
    for (pugi::xml_node before = element.previous_sibling(element.name()); before;
         before = before.previous_sibling(element.name()))
        ++position;
    const pugi::xml_node parent = element.parent();
    const std::string parentName = parent.type() == pugi::node_element ? parent.name() : "";
    return (parentName.empty() ? "" : parentName + " ") + element.name() + " " +
           std::to_string(position);
}

// The first value of the document that an XML 1.0 file cannot hold, said with its place.
std::optional<std::string> unsafeValue(const pugi::xml_node& node)
{
    // The place is worded only for the value that fails: most saves have none.
    const auto said = [](const UnsafeCharacter& found, const std::string& place) {
        return place + " holds " + found.description +
               ", which the file cannot hold; remove it and save again";
    };
    if (node.type() == pugi::node_element)
        for (const pugi::xml_attribute& attribute : node.attributes())
            if (const auto found = findXmlUnsafeCharacter(attribute.value()))
                return said(*found, placeOf(node) + ", " + attribute.name());
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata ||
        node.type() == pugi::node_comment)
        if (const auto found = findXmlUnsafeCharacter(node.value()))
            return said(*found, std::string(node.parent().name()) + " text");
    for (const pugi::xml_node& child : node.children())
        if (auto found = unsafeValue(child))
            return found;
    return std::nullopt;
}

} // namespace

SaveResult saveXmlFile(const pugi::xml_document& document, const std::filesystem::path& path)
{
    // Nothing is written that the program could not read back: the old file stays.
    if (std::optional<std::string> unsafe = unsafeValue(document))
        return {*unsafe};
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    if (const WellFormedness gate = checkWellFormed(text.str()); !gate.wellFormed)
        return {"the file would not be well-formed (" + gate.problem + "); nothing was written"};
    return writeFileAtomically(path, text.str());
}

} // namespace telvan

#include "base/XmlFile.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"

#include <optional>
#include <sstream>

namespace telvan {

namespace {

// Below this size the second thread costs more than the gate it takes over.
constexpr std::size_t kGateBesideBytes = 64 * 1024;

XmlLoad fileLoad(const FileBytes& file)
{
    switch (file.status) {
    case ReadStatus::Missing:
        return {FileRead::Missing, {}};
    case ReadStatus::Unreadable:
        return {FileRead::Unreadable, file.reason};
    case ReadStatus::Read:
        break;
    }
    return {FileRead::Read, {}};
}

// Builds `document` from bytes the gate has read: none when it refused them, from UTF-8 when it
// named an encoding only it knows.
XmlLoad buildAfterGate(std::string_view bytes, const WellFormedness& gate,
                       pugi::xml_document& document)
{
    document.reset();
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

} // namespace

XmlLoad loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document)
{
    document.reset();
    const FileBytes file = path.empty() ? FileBytes{} : readRegularFile(path);
    const XmlLoad load = fileLoad(file);
    return load ? parseXml(file.bytes, document) : load;
}

XmlFileBesideGate::XmlFileBesideGate(const std::filesystem::path& path)
    : file_(path.empty() ? FileBytes{} : readRegularFile(path)), load_(fileLoad(file_))
{
    if (load_ && file_.bytes.size() >= kGateBesideBytes)
        gate_ = std::async(std::launch::async, [this] { return checkWellFormed(file_.bytes); });
}

XmlFileBesideGate::~XmlFileBesideGate()
{
    if (gate_.valid())
        gate_.wait();
}

XmlLoad XmlFileBesideGate::read(pugi::xml_document& document,
                                const std::function<void(const XmlLoad&)>& use)
{
    document.reset();
    if (!gate_.valid()) {
        if (load_)
            load_ = parseXml(file_.bytes, document);
        use(load_);
        return load_;
    }
    const pugi::xml_parse_result parsed = document.load_buffer(
        file_.bytes.data(), file_.bytes.size(), kXmlParseOptions, pugi::encoding_auto);
    if (parsed)
        use(load_);
    const WellFormedness checked = gate_.get();
    if (checked.wellFormed && checked.foreignEncoding.empty() && parsed)
        return load_;
    // Refused, or in an encoding only the gate knows: built from what the gate found, as
    // loadXmlFile builds it.
    load_ = buildAfterGate(file_.bytes, checked, document);
    use(load_);
    return load_;
}

XmlLoad parseXml(std::string_view bytes, pugi::xml_document& document)
{
    return buildAfterGate(bytes, checkWellFormed(bytes), document);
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

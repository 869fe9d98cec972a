#include "base/XmlFile.h"

#include "base/EncodingConversion.h"
#include "base/XmlWellFormedness.h"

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

SaveResult saveXmlFile(const pugi::xml_document& document, const std::filesystem::path& path)
{
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writeFileAtomically(path, text.str());
}

} // namespace telvan

/*
 * Loads XML files with the shared parse options and saves documents by serialising them to memory,
 * then handing the bytes to writeFileAtomically.
 */
#include "app/XmlFile.h"

#include "app/FileIo.h"

#include <sstream>

namespace telvan {

bool loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document)
{
    document.reset();
    return static_cast<bool>(document.load_file(path.c_str(), kXmlParseOptions));
}

FileRead loadProjectFile(const std::filesystem::path& path, pugi::xml_document& document)
{
    std::error_code error;
    // An error from exists, such as denied access, also counts as Missing.
    if (path.empty() || !std::filesystem::exists(path, error))
        return FileRead::Missing;
    return loadXmlFile(path, document) ? FileRead::Read : FileRead::Malformed;
}

bool saveXmlFile(const pugi::xml_document& document, const std::filesystem::path& path)
{
    std::ostringstream text;
    // Raw format with no declaration: the file holds no indentation and no XML declaration line.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writeFileAtomically(path, text.str());
}

} // namespace telvan

#pragma once
// Loading and saving the program's XML documents.
#include <filesystem>
#include <pugixml.hpp>

namespace telvan {

// Comments and declarations are kept, so the document's first node is what the file begins with.
inline constexpr unsigned kXmlParseOptions = pugi::parse_full | pugi::parse_ws_pcdata_single;

// Parses the file into `document`; false when it cannot be read or is not well-formed XML.
bool loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document);

enum class FileRead { Missing, Read, Malformed };

// Loads a project file that may not exist yet: Missing (no file, or an empty path), Read, or
// Malformed when it exists but is not well-formed XML.
FileRead loadProjectFile(const std::filesystem::path& path, pugi::xml_document& document);

// UTF-8, no declaration, no indentation, written atomically; false when the save failed.
bool saveXmlFile(const pugi::xml_document& document, const std::filesystem::path& path);

// The document's first node, which every reader takes as the root.
inline pugi::xml_node documentRoot(const pugi::xml_document& document)
{
    return document.first_child();
}

} // namespace telvan

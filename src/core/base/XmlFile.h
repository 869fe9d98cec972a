#pragma once
// Loading and saving the program's XML documents.
#include "base/FileIo.h"
#include "base/XmlWellFormedness.h"

#include <filesystem>
#include <functional>
#include <future>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace telvan {

// Comments and declarations are kept as nodes of the document.
inline constexpr unsigned kXmlParseOptions = pugi::parse_full | pugi::parse_ws_pcdata_single;

enum class FileRead { Missing, Read, Unreadable, Malformed };

struct XmlLoad
{
    FileRead status = FileRead::Missing;
    // Unreadable: the system's error text, or what stands in the file's place. Malformed: what
    // the parser found wrong and where.
    std::string reason;

    explicit operator bool() const { return status == FileRead::Read; }
};

// Loads a file that may not exist yet (an empty path counts as missing). Only a regular file is
// read; it must pass the well-formedness gate before the document is built.
XmlLoad loadXmlFile(const std::filesystem::path& path, pugi::xml_document& document);

// A file loaded as loadXmlFile loads it, with its well-formedness gate on a second thread when
// it is large: the gate starts when the file is read, and the document is built and read on this
// thread meanwhile, so that loading a large file costs about its gate alone.
class XmlFileBesideGate
{
public:
    // Reads the file and starts its gate.
    explicit XmlFileBesideGate(const std::filesystem::path& path);
    XmlFileBesideGate(const XmlFileBesideGate&) = delete;
    XmlFileBesideGate& operator=(const XmlFileBesideGate&) = delete;
    ~XmlFileBesideGate();

    // Builds `document` and runs `use` with the load. Should the gate refuse the bytes after
    // all, the document is emptied and `use` runs again with the refusal, which is the load
    // returned: what `use` makes must start afresh at each run, and nothing of a refused file is
    // kept.
    XmlLoad read(pugi::xml_document& document, const std::function<void(const XmlLoad&)>& use);

private:
    FileBytes file_;
    XmlLoad load_;
    std::future<WellFormedness> gate_;
};

// Builds `document` from the bytes of a whole file, after the well-formedness gate. UTF-8,
// UTF-16 with a byte-order mark and any single-byte encoding named by the declaration are read.
XmlLoad parseXml(std::string_view bytes, pugi::xml_document& document);

// UTF-8, no declaration, no indentation, written atomically.
SaveResult saveXmlFile(const pugi::xml_document& document, const std::filesystem::path& path);

// The document element, wherever it stands after declarations, comments and processing
// instructions.
inline pugi::xml_node documentRoot(const pugi::xml_document& document)
{
    return document.document_element();
}

} // namespace telvan

// The well-formedness gate and the document built after it: what expat accepts has exactly one
// document element, and what it refuses never becomes a document.
#include "base/XmlFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pugi::xml_document document;
    const telvan::XmlLoad load =
        telvan::parseXml(std::string_view(reinterpret_cast<const char*>(data), size), document);
    if (load.status == telvan::FileRead::Read && !telvan::documentRoot(document))
        std::abort();
    if (load.status != telvan::FileRead::Read && (load.reason.empty() || document.first_child()))
        std::abort();
    return 0;
}

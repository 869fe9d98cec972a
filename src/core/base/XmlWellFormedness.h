#pragma once
// The well-formedness gate: a conforming XML parser (expat) reads the bytes before the document
// model is built, so that what the standard forbids never reaches a reader.
#include <string>
#include <string_view>

namespace telvan {

struct WellFormedness
{
    bool wellFormed = false;
    // What is wrong and where ("line 3, column 12: duplicate attribute").
    std::string problem;
    // The encoding named by the XML declaration, when it is one only iconv knows (windows-1252,
    // say); the bytes must then be converted before another parser reads them.
    std::string foreignEncoding;
};

// Parses `bytes` as a whole document with expat, its limits on entity expansion on and no
// external entity ever loaded.
WellFormedness checkWellFormed(std::string_view bytes);

} // namespace telvan

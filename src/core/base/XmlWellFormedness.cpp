/*
 * Runs the whole buffer through an expat parser and reports whether it is well-formed, where the
 * first error stands, and which declared encoding had to be mapped through iconv. When expat meets
 * an encoding name it does not know, unknownEncoding builds a 256-entry byte table through iconv
 * and records the name in the GateState the parser carries. The caller can then convert the same
 * bytes before another parser reads them. ParserDeleter frees the parser on each return path.
 */
#include "base/XmlWellFormedness.h"

#include <expat.h>
#include <iconv.h>

#include <climits>
#include <memory>

namespace telvan {

namespace {

// Reaches the unknown-encoding handler through expat's handler data pointer; the name is stored
// only when the handler accepts it.
struct GateState
{
    std::string foreignEncoding;
};

// The Unicode scalar that one byte of a single-byte encoding stands for, or -1.
int singleByteScalar(iconv_t converter, unsigned char byte)
{
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // Resets the converter's shift state so that one byte's result never depends on the byte
    // converted before it.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // A byte that fails to convert, or that does not fill exactly one four-byte UTF-32 unit, maps
    // to -1.
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        outLeft != 0)
        return -1;
    // Reassembles the little-endian unit: bytes 0x41 0x00 0x00 0x00 give 0x41.
    return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

// Expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII; any single-byte encoding iconv knows
// (windows-1252 above all) is read through a table built from iconv.
int XMLCALL unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
{
    iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte)
        info->map[byte] = singleByteScalar(converter, static_cast<unsigned char>(byte));
    iconv_close(converter);
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    static_cast<GateState*>(data)->foreignEncoding = name;
    return XML_STATUS_OK;
}

struct ParserDeleter
{
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

WellFormedness checkWellFormed(std::string_view bytes)
{
    WellFormedness result;
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        result.problem = "out of memory";
        return result;
    }
    GateState state;
    XML_SetUnknownEncodingHandler(parser.get(), unknownEncoding, &state);
    // Expat takes an int length; larger files are fed in pieces.
    constexpr std::size_t kPiece = INT_MAX / 2;
    XML_Status status = XML_STATUS_OK;
    // The do-while feeds an empty buffer once, flagged last, so expat still judges it as a whole
    // document.
    do {
        const std::size_t size = std::min(bytes.size(), kPiece);
        const bool last = size == bytes.size();
        status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(size), last ? 1 : 0);
        bytes.remove_prefix(size);
    } while (status == XML_STATUS_OK && !bytes.empty());
    if (status != XML_STATUS_OK) {
        // Expat's column is zero-based; adding 1 makes it match the one-based line.
        result.problem = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                         ", column " +
                         std::to_string(XML_GetCurrentColumnNumber(parser.get()) + 1) + ": " +
                         XML_ErrorString(XML_GetErrorCode(parser.get()));
        return result;
    }
    result.wellFormed = true;
    // An encoding name is returned only with a well-formed result.
    result.foreignEncoding = std::move(state.foreignEncoding);
    return result;
}

} // namespace telvan

#pragma once
// Conversion of texts in other encodings to UTF-8, through the system's iconv.
#include <string>
#include <string_view>

namespace telvan {

// Converts `bytes` from the iconv encoding `encoding` to UTF-8, replacing what cannot be decoded
// by U+FFFD. Empty when iconv does not know the encoding.
std::string convertToUtf8(std::string_view bytes, const char* encoding);

} // namespace telvan

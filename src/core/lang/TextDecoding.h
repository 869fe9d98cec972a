#pragma once
// Turns the bytes of a text file into UTF-8.
#include "base/EncodingConversion.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvan {

// A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without one the bytes are read as
// Windows-1252. Byte sequences that cannot be decoded become U+FFFD.
std::string decodeTextFile(std::string_view bytes);

// Splits at CR, LF and CR LF; a final line end does not start another line.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace telvan

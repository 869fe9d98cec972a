#pragma once
// Text rules shared by every reader, editor and the image builder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telvan {

// Removes every character up to and including U+0020 at both ends.
std::string_view trimView(std::string_view text);
std::string trim(std::string_view text);

// Upper-casing and case-insensitive comparison act on ASCII letters only.
std::string toUpperAscii(std::string_view text);
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool startsWithIgnoreCaseAscii(std::string_view text, std::string_view prefix);

// The one integer parse of the program: an optional sign, then ASCII digits and nothing
// else, within the 32-bit signed range. Anything else is not an integer.
std::optional<std::int32_t> parseInteger(std::string_view text);

// True when `text` has the form of an integer (an optional sign, then ASCII digits) but lies
// outside the 32-bit signed range, so that a message can say "out of range", not "no integer".
bool isOutOfRangeInteger(std::string_view text);

// parseInteger, with `fallback` for a text that is not an integer.
std::int32_t parseIntegerOr(std::string_view text, std::int32_t fallback);

} // namespace telvan

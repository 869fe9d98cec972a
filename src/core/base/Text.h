#pragma once
// Text rules shared by every reader, editor and interpreter of the files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The same for a text a file may not hold: `fallback` when it is missing too.
inline std::int32_t integerOr(const std::optional<std::string>& text, std::int32_t fallback)
{
    return text ? parseIntegerOr(*text, fallback) : fallback;
}

} // namespace telvan

namespace telvan {

// Strict UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, no cut sequence.
bool isValidUtf8(std::string_view text);

// Where `text` holds what an XML 1.0 file cannot hold (a control character other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, or bytes that are not strict UTF-8): the byte
// offset and a short description ("control character U+0007"); nothing when it is all safe.
struct UnsafeCharacter
{
    std::size_t offset = 0;
    std::string description;
};
std::optional<UnsafeCharacter> findXmlUnsafeCharacter(std::string_view text);

// Whether `a` comes before `b` as a person orders names: letters without regard to ASCII case,
// runs of digits by their value ("Hall 2" before "Hall 10").
bool naturalLess(std::string_view a, std::string_view b);

// Control characters (below U+0020, and U+007F) written as \xNN, so that a text read from a
// file cannot move the cursor or colour a terminal.
std::string escapeControlCharacters(std::string_view text);

// A text cut to at most `maxCharacters` characters (whole UTF-8 sequences), with "…" when cut,
// for quoting a user's value in a message.
std::string shortenForMessage(std::string_view text, std::size_t maxCharacters = 40);

// "1-247", "5", "1,3,10-20": integers from `low` to `high`, in ascending order without repeats;
// nothing for any other text or a number outside the bounds.
std::optional<std::vector<int>> integerListOf(std::string_view text, int low, int high);

} // namespace telvan

/*
 * Holds the program's text primitives: ASCII-only trimming and case handling, a strict 32-bit
 * integer parse that the list parser builds on, a strict UTF-8 decoder shared by validation, the
 * XML check and message shortening, a natural sort order and escaping of control bytes. None of
 * them keep state; each takes a view and returns a new value or a view into its input.
 */
#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

namespace telvan {

namespace {
bool isTrimmed(char c)
{
    // Every control byte and the space count as blank. UTF-8 sequences use only bytes of 0x80 and
    // above, so they are never cut.
    return static_cast<unsigned char>(c) <= 0x20;
}
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

std::string_view trimView(std::string_view text)
{
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string trim(std::string_view text)
{
    return std::string(trimView(text));
}

std::string toUpperAscii(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upperAscii);
    return result;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperAscii(x) == upperAscii(y);
           });
}

bool startsWithIgnoreCaseAscii(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           equalsIgnoreCaseAscii(text.substr(0, prefix.size()), prefix);
}

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    bool negative = false;
    // One sign at most: "+-5" leaves "-5", which fails the digit test.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parse the magnitude wide enough to hold -2^31 and every overflow candidate.
    std::uint64_t magnitude = 0;
    // A run of digits too long for 64 bits gives result_out_of_range and so no integer.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The negative limit is one larger: "-2147483648" gives magnitude 2147483648, negated through
    // 64 bits to fit int32, while "2147483648" is refused.
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit)
        return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

bool isOutOfRangeInteger(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // "99999999999" gives true; "12a", "-" and "" give false.
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           !parseInteger(text).has_value();
}

std::int32_t parseIntegerOr(std::string_view text, std::int32_t fallback)
{
    return parseInteger(text).value_or(fallback);
}

} // namespace telvan

namespace telvan {

namespace {

// The code point of the strict UTF-8 sequence at `index` and its length; length 0 when the
// bytes there are no such sequence.
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view text, std::size_t index)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80)
        return {lead, 1};
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start 2-, 3- and 4-byte sequences. A continuation
    // byte or 0xF8 and above as a lead is refused.
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {0, 0};
    }
    if (index + length > text.size())
        return {0, 0};
    for (std::size_t next = 1; next < length; ++next) {
        if ((byte(index + next) & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(index + next) & 0x3F);
    }
    // `minimum` refuses overlong forms (C0 80 decodes to 0, below 0x80). The upper bound refuses
    // F4 90 80 80 (0x110000) and above, and the surrogates D800 to DFFF are refused too.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

std::string codePointName(char32_t code)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Four hex digits up to U+FFFF and six above it: 7 gives "U+0007", and 0x1F600 gives
    // "U+01F600".
    for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
        hex += kDigits[(code >> shift) & 0xF];
    return "U+" + hex;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    for (std::size_t index = 0; index < text.size();) {
        if (static_cast<unsigned char>(text[index]) < 0x80) { // ASCII: one byte, always valid
            ++index;
            continue;
        }
        const std::size_t length = decodeUtf8At(text, index).second;
        if (length == 0)
            return false;
        index += length;
    }
    return true;
}

std::optional<UnsafeCharacter> findXmlUnsafeCharacter(std::string_view text)
{
    for (std::size_t index = 0; index < text.size();) {
        // Printable ASCII, the most of any text, needs no decoding.
        if (const auto byte = static_cast<unsigned char>(text[index]); byte >= 0x20 && byte < 0x80) {
            ++index;
            continue;
        }
        const auto [code, length] = decodeUtf8At(text, index);
        if (length == 0)
            return UnsafeCharacter{index, "bytes that are not valid UTF-8"};
        if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
            return UnsafeCharacter{index,
                                   (code == 0 ? "a NUL character (" : "control character (") +
                                       codePointName(code) + ")"};
        if (code == 0xFFFE || code == 0xFFFF)
            return UnsafeCharacter{index, "the noncharacter " + codePointName(code)};
        index += length;
    }
    return std::nullopt;
}

bool naturalLess(std::string_view a, std::string_view b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Digit runs compare by value. Leading zeros are dropped, then the shorter run is
            // smaller and runs of equal length compare as text, so "Hall 2" comes before "Hall 10"
            // and long runs cannot overflow.
            const std::size_t aEnd = std::find_if_not(a.begin() + i, a.end(), digit) - a.begin();
            const std::size_t bEnd = std::find_if_not(b.begin() + j, b.end(), digit) - b.begin();
            std::string_view aRun = a.substr(i, aEnd - i);
            std::string_view bRun = b.substr(j, bEnd - j);
            aRun.remove_prefix(std::min(aRun.find_first_not_of('0'), aRun.size()));
            bRun.remove_prefix(std::min(bRun.find_first_not_of('0'), bRun.size()));
            if (aRun.size() != bRun.size())
                return aRun.size() < bRun.size();
            if (aRun != bRun)
                return aRun < bRun;
            i = aEnd;
            j = bEnd;
            continue;
        }
        // Other characters compare lower-cased, as unsigned bytes, so that UTF-8 bytes sort after
        // ASCII.
        if (lower(a[i]) != lower(b[j]))
            return static_cast<unsigned char>(lower(a[i])) <
                   static_cast<unsigned char>(lower(b[j]));
        ++i;
        ++j;
    }
    // One side ran out, and the one with less left comes first, so "Hall" precedes "Hall 2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Alike but for case or leading zeros: any fixed order will do.
    return a < b;
}

std::string escapeControlCharacters(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // ESC becomes \x1B. Bytes of 0x80 and above are copied unchanged, so UTF-8 text survives.
        if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string shortenForMessage(std::string_view text, std::size_t maxCharacters)
{
    std::size_t index = 0;
    for (std::size_t characters = 0; index < text.size() && characters < maxCharacters;
         ++characters) {
        const std::size_t length = decodeUtf8At(text, index).second;
        // An invalid byte counts as one character, so the loop always advances.
        index += length == 0 ? 1 : length;
    }
    // "Hallé" with 4 reaches index 4 of 6 bytes and gives "Hall…". A text of exactly maxCharacters
    // characters is returned whole.
    if (index >= text.size())
        return std::string(text);
    return std::string(text.substr(0, index)) + "\u2026";
}

std::optional<std::vector<int>> integerListOf(std::string_view text, int low, int high)
{
    std::set<int> values;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = trimView(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // The dash is sought from the second byte, so a leading minus stays a sign: "-3" is one
        // value, and "-5--2" runs from -5 to -2.
        const std::size_t dash = part.find('-', 1);
        const std::optional<std::int32_t> first = parseInteger(trimView(part.substr(0, dash)));
        const std::optional<std::int32_t> last =
            dash == std::string_view::npos ? first : parseInteger(trimView(part.substr(dash + 1)));
        // A reversed range such as "5-3", an empty part, or a bound outside low and high refuses
        // the whole text.
        if (!first || !last || *first < low || *last > high || *first > *last)
            return std::nullopt;
        // The set drops repeats and sorts: "3,1-3" gives 1, 2, 3.
        for (int value = *first; value <= *last; ++value)
            values.insert(value);
    }
    // Empty text never enters the loop, so it gives nothing.
    if (values.empty())
        return std::nullopt;
    return std::vector<int>(values.begin(), values.end());
}

} // namespace telvan

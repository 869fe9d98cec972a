/*
 * Splits, normalizes and converts dotted IPv4 texts, each function working on four text parts and
 * checking every part against 0 to 255 with the shared integer parse.
 */
#include "base/IpAddress.h"

#include "base/Text.h"

#include <cstdint>
#include <optional>

namespace telvan {

bool Split_IP_Address(const std::string& text, std::array<std::string, 4>& parts)
{
    std::string_view rest = trimView(text);
    // The first three parts must each end at a dot, and the fourth is whatever follows the third
    // dot, so "1.2.3.4.5" gives a fourth part "4.5", which the check refuses.
    for (std::size_t part = 0; part < 3; ++part) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos)
            return false;
        parts[part] = trim(rest.substr(0, dot));
        rest = trimView(rest.substr(dot + 1));
    }
    parts[3] = std::string(rest);
    for (const std::string& part : parts) {
        // A part that is no integer becomes 1000 and so fails the range check.
        const int value = parseIntegerOr(part, 1000);
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

std::array<std::string, 4> addressFields(const std::string& text)
{
    std::array<std::string, 4> fields;
    const std::string typed(trimView(text));
    // Four dot-separated parts as typed; the checks then say what is wrong with each.
    std::size_t start = 0;
    for (std::size_t field = 0; field < 4; ++field) {
        const std::size_t dot = typed.find('.', start);
        // Fields 0 to 2 need a dot after them and field 3 none: "1.2.3" and "1.2.3.4.5" both give
        // the whole text as the first field and three empty ones.
        if (field == 3 ? dot != std::string::npos : dot == std::string::npos)
            return {typed, "", "", ""};
        fields[field] = typed.substr(start, field == 3 ? std::string::npos : dot - start);
        start = dot + 1;
    }
    return fields;
}

std::string composeIpAddress(const std::array<std::string, 4>& fields)
{
    std::string address;
    for (const std::string& field : fields) {
        if (!address.empty())
            address += '.';
        const std::optional<std::int32_t> value = parseInteger(trimView(field));
        address += value && *value >= 0 && *value <= 255 ? std::to_string(*value) : field;
    }
    return address;
}

std::optional<std::uint32_t> addressValue(const std::array<std::string, 4>& fields)
{
    std::uint32_t value = 0;
    for (const std::string& field : fields) {
        const std::optional<std::int32_t> octet = parseInteger(field);
        if (!octet || *octet < 0 || *octet > 255)
            return std::nullopt;
        // Each field shifts the earlier ones up a byte: 192, 168, 1, 10 gives 0xC0A8010A.
        value = value << 8 | static_cast<std::uint32_t>(*octet);
    }
    return value;
}

} // namespace telvan

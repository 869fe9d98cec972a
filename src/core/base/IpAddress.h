#pragma once
// Dotted IPv4 addresses as the address fields and the command line take them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace telvan {

// Splits a dotted IPv4 text into four parts; true when each part is an integer from 0 to 255.
// Parts found before a failure are set too.
bool Split_IP_Address(const std::string& text, std::array<std::string, 4>& parts);

// The four fields of a dotted address as typed (blanks around it ignored); a text that is not
// four parts gives fields that the address checks refuse, never the parts before the fault.
std::array<std::string, 4> addressFields(const std::string& text);

// The dotted address of four typed fields, each written as its decimal value when it is an
// integer from 0 to 255 ("010" is 10, never octal 8; " 5" is 5); any other field stays as typed,
// so that the address is refused where it is checked.
std::string composeIpAddress(const std::array<std::string, 4>& fields);

// The four fields as one 32-bit address (the first field highest), when each is an integer from
// 0 to 255 written plainly (no blank: the device takes " 5" as no number); nothing otherwise.
std::optional<std::uint32_t> addressValue(const std::array<std::string, 4>& fields);

} // namespace telvan

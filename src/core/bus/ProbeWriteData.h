#pragma once
// What the probe's write rules send, as a file gives it: a JSON array of up to 1,500 byte values,
// or an object whose `data` is one (what `probe --json` prints).
#include "bus/ProbeRules.h"
#include "lang/TextTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

// The area, or nothing and why in `why`; `count` (when given) says how many values it held.
std::optional<DataBytes> writeAreaFromJson(std::string_view text, std::string& why,
                                           std::size_t* count = nullptr);

// The DMX levels a run takes in from a file: the same shape, at most one value a channel
// (512); nothing and why, in `strings`' words for a file with more.
std::optional<std::vector<std::uint8_t>>
dmxLevelsFromJson(std::string_view text, const LangStrings& strings, std::string& why);

} // namespace telvan

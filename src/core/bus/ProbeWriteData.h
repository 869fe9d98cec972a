#pragma once
// What the probe's write rules send, as a file gives it: a JSON array of up to 1,500 byte values,
// or an object whose `data` is one (what `probe --json` prints).
#include "bus/ProbeRules.h"

#include <optional>
#include <string>
#include <string_view>

namespace telvan {

// The area, or nothing and why in `why`; `count` (when given) says how many values it held.
std::optional<DataBytes> writeAreaFromJson(std::string_view text, std::string& why,
                                           std::size_t* count = nullptr);

} // namespace telvan

#pragma once
#include <array>
#include <cstddef>

namespace telvan {

inline constexpr std::size_t kDefaultTextCount = 559;

struct DefaultText
{
    int index;
    const char* text;
};

// The built-in English texts that carry a text, in index order.
const std::array<DefaultText, kDefaultTextCount>& defaultTexts();

} // namespace telvan

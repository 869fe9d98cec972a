/*
 * Reads a data area from JSON text: a bare array, or the "data" array of an object, of integer
 * byte values from 0 to 255. Bytes past the end of the array stay zero. DMX levels use the same
 * reading and cap the count at the channel slots.
 */
#include "bus/ProbeWriteData.h"

#include "lang/Problem.h"

#include <nlohmann/json.hpp>

namespace telvan {

std::optional<DataBytes> writeAreaFromJson(std::string_view text, std::string& why,
                                           std::size_t* count)
{
    // Parsing does not throw; text that is not JSON gives a value that is no array, and is
    // rejected below.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json* values = &json;
    // An object without "data" is checked itself, and fails as no array.
    if (json.is_object()) {
        const auto data = json.find("data");
        if (data != json.end())
            values = &*data;
    }
    DataBytes area{};
    if (!values->is_array() || values->size() > area.size()) {
        why = "holds no array of at most 1500 byte values";
        return std::nullopt;
    }
    for (std::size_t index = 0; index < values->size(); ++index) {
        const nlohmann::json& value = (*values)[index];
        if (!value.is_number_integer() || value.get<long long>() < 0 ||
            value.get<long long>() > 255) {
            why = "value " + std::to_string(index) + " is not a byte value";
            return std::nullopt;
        }
        area[index] = static_cast<std::uint8_t>(value.get<int>());
    }
    // The count is the array's length, which can be shorter than the area.
    if (count)
        *count = values->size();
    return area;
}

std::optional<std::vector<std::uint8_t>>
dmxLevelsFromJson(std::string_view text, const LangStrings& strings, std::string& why)
{
    std::size_t count = 0;
    const std::optional<DataBytes> area = writeAreaFromJson(text, why, &count);
    if (!area)
        return std::nullopt;
    if (count > kDmxChannelSlots) {
        why = withValues(strings[Msg::CliDmxTooManyChannels], {std::to_string(count)});
        return std::nullopt;
    }
    // Only the first count bytes, as many as the array held, are returned.
    return std::vector<std::uint8_t>(area->begin(),
                                     area->begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace telvan

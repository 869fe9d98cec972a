#pragma once
// A small writer for the JSON output of telvan-cli.
#include <cstdint>
#include <string>
#include <string_view>

namespace telvan::cli {

std::string jsonString(std::string_view text);

// Builds one JSON object member by member.
class JsonObject
{
public:
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const char* text)
    {
        return add(key, std::string_view(text));
    }
    JsonObject& add(std::string_view key, std::uint64_t number);
    JsonObject& add(std::string_view key, bool flag);
    // `json` is inserted as it stands (an object or an array).
    JsonObject& addRaw(std::string_view key, std::string_view json);
    std::string str() const { return "{" + members_ + "}"; }

private:
    void key(std::string_view key);
    std::string members_;
};

} // namespace telvan::cli

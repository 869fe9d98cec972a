/*
 * Builds JSON text by hand. jsonString quotes and escapes one string, and JsonObject appends
 * "key":value members to a single string that str() wraps in braces.
 */
#include "JsonWriter.h"

#include <cstdio>

namespace telvan::cli {

std::string jsonString(std::string_view text)
{
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

// A comma goes before every member except the first, so an object with no members prints as {}.
// Duplicate keys are not checked.
void JsonObject::key(std::string_view key)
{
    if (!members_.empty())
        members_ += ",";
    members_ += jsonString(key) + ":";
}

JsonObject& JsonObject::add(std::string_view name, std::string_view text)
{
    key(name);
    members_ += jsonString(text);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, std::uint64_t number)
{
    key(name);
    members_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::add(std::string_view name, bool flag)
{
    key(name);
    members_ += flag ? "true" : "false";
    return *this;
}

// The raw text is appended without any check, so it must already be valid JSON.
JsonObject& JsonObject::addRaw(std::string_view name, std::string_view json)
{
    key(name);
    members_ += json;
    return *this;
}

} // namespace telvan::cli

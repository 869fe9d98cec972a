/*
 * Reads ParGen.xml into per-element texts, turns them into the editor's values, turns values back
 * into texts or a written file, and checks them. Data goes from readParGen to ParGenContent (each
 * element's text or nothing), then commParametersFrom lays those texts over the CommParameters
 * defaults. parGenContentOf and writeParGenFile encode the other way, list indexes as decimal and
 * flags as "1" or "0". commParameterProblems runs the checks in a fixed order through a
 * ProblemSink that can stop after the first, and checkCommParameters keeps only the first error.
 */
#include "files/ParGenFile.h"

#include "base/IpAddress.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/DeviceLimits.h"

#include <string_view>

namespace telvan {

namespace {

// The converter drives or reads at least 24 channels.
constexpr int kMinChannels = 24;
// The upper bound of DMX_Num_Channels is the number of DMX channel slots, so the accepted count
// runs from 24 to kDmxChannelSlots.
constexpr int kMaxChannels = static_cast<int>(kDmxChannelSlots);

// An absent element gives nothing, while a present but empty one gives an empty text, so readers
// keep their default only for the former.
std::optional<std::string> elementText(pugi::xml_node root, const char* name)
{
    const pugi::xml_node node = root.child(name);
    return node ? std::optional<std::string>(node.text().get()) : std::nullopt;
}

void readText(const std::optional<std::string>& text, std::string& value)
{
    if (text)
        value = *text;
}

// Only the exact text "1" sets the flag; any other present text, such as "true" or " 1", clears
// it, and an absent element keeps the default.
void readFlag(const std::optional<std::string>& text, bool& value)
{
    if (text)
        value = *text == "1";
}

// A list index that is not an integer, or names no item, keeps the default.
void readIndex(const std::optional<std::string>& text, int& value, std::size_t itemCount)
{
    if (!text)
        return;
    const std::optional<std::int32_t> parsed = parseInteger(*text);
    // For a three-item list, "2" is taken, while "3" or "-1" leave the value as it was.
    if (parsed && *parsed >= 0 && static_cast<std::size_t>(*parsed) < itemCount)
        value = *parsed;
}

void append(pugi::xml_node root, const char* name, const std::string& value)
{
    root.append_child(name).text().set(value.c_str());
}

// Text that does not parse becomes -1, which lies below every lower bound used here (0 or 24), so
// it counts as outside.
bool outside(const std::string& text, int low, int high)
{
    const int value = parseIntegerOr(text, -1);
    return value < low || value > high;
}

} // namespace

ParGenRead readParGen(const std::filesystem::path& path)
{
    ParGenRead result;
    pugi::xml_document document;
    result.load = loadXmlFile(path, document);
    // When the file is missing or cannot be loaded, every field of content stays empty and only
    // load tells why.
    if (!result.load)
        return result;
    const pugi::xml_node root = documentRoot(document);
    ParGenContent& content = result.content;
    content.dmxDirection = elementText(root, pargen::kDmxDirection);
    content.dmxChannels = elementText(root, pargen::kDmxChannels);
    content.dmxEndLineRes = elementText(root, pargen::kDmxEndLineRes);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        content.ip[byte] = elementText(root, pargen::kIp[byte]);
        content.mask[byte] = elementText(root, pargen::kMask[byte]);
        content.gateway[byte] = elementText(root, pargen::kGateway[byte]);
    }
    content.gatewayEnabled = elementText(root, pargen::kGatewayEnabled);
    content.serial = elementText(root, pargen::kSerial);
    content.baudRate = elementText(root, pargen::kBaudRate);
    content.parity = elementText(root, pargen::kParity);
    content.stopBits = elementText(root, pargen::kStopBits);
    content.timeout = elementText(root, pargen::kTimeout);
    content.cyclicDelay = elementText(root, pargen::kCyclicDelay);
    return result;
}

CommParameters commParametersFrom(const ParGenContent& content)
{
    // Starts from the editor's defaults; each element present overrides its field, with texts
    // taken as typed and range checks left to commParameterProblems.
    CommParameters values;
    readIndex(content.dmxDirection, values.dmxDirection, kDmxDirectionItems.size());
    readText(content.dmxChannels, values.dmxChannels);
    readFlag(content.dmxEndLineRes, values.dmxEndLineRes);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        readText(content.ip[byte], values.ip[byte]);
        readText(content.mask[byte], values.mask[byte]);
        readText(content.gateway[byte], values.gateway[byte]);
    }
    readFlag(content.gatewayEnabled, values.gatewayEnabled);
    readIndex(content.serial, values.serial, kSerialItems.size());
    readIndex(content.baudRate, values.baudRate, kBaudRates.size());
    readIndex(content.parity, values.parity, kParityItems.size());
    readIndex(content.stopBits, values.stopBits, kStopBitsItems.size());
    readText(content.timeout, values.timeout);
    readText(content.cyclicDelay, values.cyclicDelay);
    return values;
}

CommParametersRead readParGenFile(const std::filesystem::path& path)
{
    ParGenRead read = readParGen(path);
    CommParametersRead result;
    // Status and reason are copied even on a failed load; the values are then all defaults, since
    // the content holds no elements.
    result.status = read.load.status;
    result.reason = std::move(read.load.reason);
    result.values = commParametersFrom(read.content);
    return result;
}

ParGenContent parGenContentOf(const CommParameters& values)
{
    // Every field is set, with the same encoding writeParGenFile uses, so this matches what that
    // write puts in the file.
    ParGenContent content;
    content.dmxDirection = std::to_string(values.dmxDirection);
    content.dmxChannels = values.dmxChannels;
    content.dmxEndLineRes = values.dmxEndLineRes ? "1" : "0";
    for (std::size_t byte = 0; byte < 4; ++byte) {
        content.ip[byte] = values.ip[byte];
        content.mask[byte] = values.mask[byte];
        content.gateway[byte] = values.gateway[byte];
    }
    content.gatewayEnabled = values.gatewayEnabled ? "1" : "0";
    content.serial = std::to_string(values.serial);
    content.baudRate = std::to_string(values.baudRate);
    content.parity = std::to_string(values.parity);
    content.stopBits = std::to_string(values.stopBits);
    content.timeout = values.timeout;
    content.cyclicDelay = values.cyclicDelay;
    return content;
}

SaveResult writeParGenFile(const std::filesystem::path& path, const CommParameters& values)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(pargen::kRoot);
    // The version comment is appended to the document after the root, so it follows the root
    // element in the file.
    document.append_child(pugi::node_comment).set_value(pargen::kVersionComment);
    append(root, pargen::kDmxDirection, std::to_string(values.dmxDirection));
    append(root, pargen::kDmxChannels, values.dmxChannels);
    append(root, pargen::kDmxEndLineRes, values.dmxEndLineRes ? "1" : "0");
    for (std::size_t byte = 0; byte < 4; ++byte)
        append(root, pargen::kIp[byte], values.ip[byte]);
    for (std::size_t byte = 0; byte < 4; ++byte)
        append(root, pargen::kMask[byte], values.mask[byte]);
    for (std::size_t byte = 0; byte < 4; ++byte)
        append(root, pargen::kGateway[byte], values.gateway[byte]);
    append(root, pargen::kGatewayEnabled, values.gatewayEnabled ? "1" : "0");
    append(root, pargen::kSerial, std::to_string(values.serial));
    append(root, pargen::kBaudRate, std::to_string(values.baudRate));
    append(root, pargen::kParity, std::to_string(values.parity));
    append(root, pargen::kStopBits, std::to_string(values.stopBits));
    append(root, pargen::kTimeout, values.timeout);
    append(root, pargen::kCyclicDelay, values.cyclicDelay);
    return saveXmlFile(document, path);
}

std::vector<Problem> commParameterProblems(const CommParameters& values, bool firstOnly)
{
    ProblemSink sink(firstOnly);
    // Adds one error naming the element; the result is false once the sink wants no more problems,
    // and each check below turns that into an early return.
    const auto fail = [&](Msg message, const char* element) {
        return sink.add({.message = message, .attribute = element});
    };
    // Example: "10" channels is below 24 and fails.
    if (outside(values.dmxChannels, kMinChannels, kMaxChannels) &&
        !fail(Msg::ParGenChannelsRange, pargen::kDmxChannels))
        return std::move(sink.problems());
    // Index 1 of kStopBitsItems is two stop bits, and a parity above 0 is ODD or EVEN, so two stop
    // bits with any parity fails.
    if (values.stopBits > 0 && values.parity > 0 &&
        !fail(Msg::ParGenTwoStopBitsNeedNoParity, pargen::kStopBits))
        return std::move(sink.problems());
    if (outside(values.timeout, 0, kMaxTimeoutMs) &&
        !fail(Msg::ParGenTimeoutRange, pargen::kTimeout))
        return std::move(sink.problems());
    if (outside(values.cyclicDelay, 0, kMaxCyclicDelayMs) &&
        !fail(Msg::ParGenCyclicDelayRange, pargen::kCyclicDelay))
        return std::move(sink.problems());
    // The device would take an octet as its low eight bits: an address nobody typed.
    // Each octet that is not one, said on its own field; false when the sink has enough.
    const auto octets = [&](const std::array<std::string, 4>& fields,
                            const std::array<const char*, 4>& elements, Msg message) {
        for (std::size_t byte = 0; byte < 4; ++byte)
            if (outside(fields[byte], 0, 255) && !fail(message, elements[byte]))
                return false;
        return true;
    };
    // Taken from the typed octets before they are checked; it is used only in the gateway subnet
    // comparison, which needs all three values present.
    const std::optional<std::uint32_t> ip = addressValue(values.ip);
    if (!octets(values.ip, pargen::kIp, Msg::ParGenAddressOctet) ||
        !octets(values.mask, pargen::kMask, Msg::ParGenMaskOctet))
        return std::move(sink.problems());
    const std::optional<std::uint32_t> mask = addressValue(values.mask);
    // Ones, then zeros: the inverted mask plus one is a power of two.
    if (mask && ((~*mask + 1) & ~*mask) != 0 &&
        !fail(Msg::ParGenMaskNotContiguous, pargen::kMask[0]))
        return std::move(sink.problems());
    // Gateway octets are checked only when the gateway is enabled; a disabled gateway may hold any
    // text.
    if (values.gatewayEnabled) {
        if (!octets(values.gateway, pargen::kGateway, Msg::ParGenGatewayOctet))
            return std::move(sink.problems());
        const std::optional<std::uint32_t> gateway = addressValue(values.gateway);
        if (ip && mask && gateway && (*ip & *mask) != (*gateway & *mask))
            sink.add({.message = Msg::ParGenGatewayOutsideSubnet,
                      .severity = Severity::Warning,
                      .attribute = pargen::kGateway[0]});
    }
    return std::move(sink.problems());
}

// Collects every problem and returns the first whose severity is Error, skipping warnings; nullopt
// when only warnings failed or nothing did.
std::optional<Problem> checkCommParameters(const CommParameters& values)
{
    // What OK refuses: errors; a warning is for the user to weigh.
    for (Problem& problem : commParameterProblems(values, false))
        if (problem.severity == Severity::Error)
            return std::move(problem);
    return std::nullopt;
}

} // namespace telvan

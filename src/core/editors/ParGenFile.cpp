/*
 * Loads, saves and checks the communication parameters in ParGen.xml: the DMX settings, the
 * four-part IP, mask and gateway addresses, the serial line settings, the timeout and the cyclic
 * delay. Reader looks up each element under the root by name. It overwrites the matching
 * CommParameters field only when the element is present and, for list indexes, valid, so absent
 * elements keep the struct's defaults. writeParGenFile writes every element in a fixed order, and
 * checkCommParameters returns the message number of the first rule a value breaks.
 */
#include "editors/ParGenFile.h"

#include "base/Text.h"
#include "base/XmlFile.h"

#include <string_view>

namespace telvan {

namespace {

// Bounds used by checkCommParameters: a channel count from 24 to 512, a timeout from 0 to 100000
// and a cyclic delay from 0 to 10000.
constexpr int kMinChannels = 24;
constexpr int kMaxChannels = 512;
constexpr int kMaxTimeoutMs = 100000;
constexpr int kMaxCyclicDelayMs = 10000;

class Reader
{
public:
    explicit Reader(pugi::xml_node root) : root_(root) {}

    // Copies the element's text as it stands, empty text included; only checkCommParameters judges
    // it later.
    void text(const char* name, std::string& value) const
    {
        if (const pugi::xml_node node = root_.child(name))
            value = node.text().get();
    }
    // Only the exact text "1" gives true, so "true", " 1" and "0" all give false.
    void flag(const char* name, bool& value) const
    {
        if (const pugi::xml_node node = root_.child(name))
            value = std::string_view(node.text().get()) == "1";
    }
    // A list index that is not an integer, or names no item, keeps the default.
    void index(const char* name, int& value, std::size_t itemCount) const
    {
        const pugi::xml_node node = root_.child(name);
        if (!node)
            return;
        const std::optional<std::int32_t> parsed = parseInteger(node.text().get());
        // With four items, for example, "3" is taken, while "4", "-1" or "x" keep the current
        // value.
        if (parsed && *parsed >= 0 && static_cast<std::size_t>(*parsed) < itemCount)
            value = *parsed;
    }

private:
    pugi::xml_node root_;
};

void append(pugi::xml_node root, const char* name, const std::string& value)
{
    root.append_child(name).text().set(value.c_str());
}

bool outside(const std::string& text, int low, int high)
{
    // Unparseable text becomes -1, which falls outside every range used here because each low
    // bound is 0 or more.
    const int value = parseIntegerOr(text, -1);
    return value < low || value > high;
}

} // namespace

CommParametersRead readParGenFile(const std::filesystem::path& path)
{
    CommParametersRead result;
    pugi::xml_document document;
    XmlLoad load = loadXmlFile(path, document);
    result.status = load.status;
    result.reason = std::move(load.reason);
    if (result.status != FileRead::Read)
        return result;
    CommParameters& values = result.values;
    const Reader read(documentRoot(document));
    read.index(pargen::kDmxDirection, values.dmxDirection, kDmxDirectionItems.size());
    read.text(pargen::kDmxChannels, values.dmxChannels);
    read.flag(pargen::kDmxEndLineRes, values.dmxEndLineRes);
    // Each address is stored as four separate text elements, one per byte, named by the kIp, kMask
    // and kGateway arrays.
    for (std::size_t byte = 0; byte < 4; ++byte) {
        read.text(pargen::kIp[byte], values.ip[byte]);
        read.text(pargen::kMask[byte], values.mask[byte]);
        read.text(pargen::kGateway[byte], values.gateway[byte]);
    }
    read.flag(pargen::kGatewayEnabled, values.gatewayEnabled);
    read.index(pargen::kSerial, values.serial, kSerialItems.size());
    read.index(pargen::kBaudRate, values.baudRate, kBaudRateItems.size());
    read.index(pargen::kParity, values.parity, kParityItems.size());
    read.index(pargen::kStopBits, values.stopBits, kStopBitsItems.size());
    read.text(pargen::kTimeout, values.timeout);
    read.text(pargen::kCyclicDelay, values.cyclicDelay);
    return result;
}

SaveResult writeParGenFile(const std::filesystem::path& path, const CommParameters& values)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(pargen::kRoot);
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

std::optional<int> checkCommParameters(const CommParameters& values)
{
    if (outside(values.dmxChannels, kMinChannels, kMaxChannels))
        return 1011;
    // A stop-bits index above 0 combined with a parity index above 0 is refused.
    if (values.stopBits > 0 && values.parity > 0)
        return 1158;
    if (outside(values.timeout, 0, kMaxTimeoutMs))
        return 1159;
    if (outside(values.cyclicDelay, 0, kMaxCyclicDelayMs))
        return 1160;
    return std::nullopt;
}

} // namespace telvan

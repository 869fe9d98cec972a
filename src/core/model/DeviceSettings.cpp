/*
 * Turns the texts read from ParGen.xml into the typed settings the device takes, filling each
 * missing or unreadable value with a fixed default, and renders a four-octet address as dotted
 * text.
 */
#include "model/DeviceSettings.h"

#include "base/Text.h"
#include "files/DeviceLimits.h"

namespace telvan {

namespace {

// True when the text is there and exactly `expected`.
bool is(const std::optional<std::string>& text, std::string_view expected)
{
    return text && *text == expected;
}

} // namespace

DeviceSettings interpretParGen(const ParGenContent& content)
{
    DeviceSettings settings;
    // Direction and channel side come from two tests: dmxOutput holds only when the text is absent
    // or exactly "1", while channels go to the input side only when the value reads as 0, so
    // another number such as 2 clears dmxOutput yet still counts its channels as output.
    const std::int32_t direction = integerOr(content.dmxDirection, 1);
    settings.dmxOutput = !content.dmxDirection || *content.dmxDirection == "1";
    const auto channels = static_cast<std::uint16_t>(
        integerOr(content.dmxChannels, static_cast<std::int32_t>(kDmxChannelSlots)));
    settings.dmxInChannels = direction == 0 ? channels : 0;
    settings.dmxOutChannels = direction == 0 ? 0 : channels;

    constexpr std::uint8_t kIp[4] = {192, 168, 2, 205};
    constexpr std::uint8_t kMask[4] = {255, 255, 255, 0};
    constexpr std::uint8_t kGateway[4] = {192, 168, 2, 1};
    const bool gatewayEnabled = is(content.gatewayEnabled, "1");
    // Each octet keeps only its low byte, so 300 becomes 44; with the gateway off, all four octets
    // become 255.
    for (std::size_t byte = 0; byte < 4; ++byte) {
        settings.ip[byte] = static_cast<std::uint8_t>(integerOr(content.ip[byte], kIp[byte]));
        settings.mask[byte] = static_cast<std::uint8_t>(integerOr(content.mask[byte], kMask[byte]));
        settings.gateway[byte] =
            gatewayEnabled
                ? static_cast<std::uint8_t>(integerOr(content.gateway[byte], kGateway[byte]))
                : std::uint8_t{255};
    }

    settings.rs232 = is(content.serial, "0");
    settings.baudRate = baudRateOfIndex(integerOr(content.baudRate, 7));
    settings.parity = static_cast<std::uint8_t>(integerOr(content.parity, 0));
    const auto stopBits = static_cast<std::uint8_t>(integerOr(content.stopBits, 0));
    // The file's value 1 becomes block code 2 (two stop bits); 0 stays 0 (one stop bit) and any
    // other value is kept as it is.
    settings.stopBitsCode = stopBits == 1 ? 2 : stopBits;
    settings.timeoutMs = static_cast<std::uint32_t>(integerOr(content.timeout, 1000));
    settings.cyclicDelayMs = static_cast<std::uint32_t>(integerOr(content.cyclicDelay, 100));
    return settings;
}

std::string dottedAddress(const std::array<std::uint8_t, 4>& address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

} // namespace telvan

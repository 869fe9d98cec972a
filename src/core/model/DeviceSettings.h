#pragma once
// What the device gets from the communication parameters, as values interpreted from ParGen.xml;
// the parameter block is encoded from them, and every view reads them, never the block's bytes.
#include "files/ParGenFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace telvan {

// The Modbus master's serial line as the parameter block carries it.
struct SerialLine
{
    bool rs232 = false;
    std::uint32_t baudRate = 0;
    std::uint8_t parity = 0;   // 0 none, 1 odd, 2 even
    std::uint8_t stopBits = 1; // 1 or 2
    std::uint32_t timeoutMs = 0;
    std::uint32_t cyclicDelayMs = 0;
};

// Each value as the device takes it; the defaults are the block's own, what a configuration
// without communication parameters gets.
struct DeviceSettings
{
    // The DMX direction the rules follow: output runs the Read table, input the Write table.
    bool dmxOutput = true;
    std::uint16_t dmxInChannels = 0;
    std::uint16_t dmxOutChannels = 0;
    std::array<std::uint8_t, 4> ip = {192, 168, 2, 205};
    std::array<std::uint8_t, 4> mask = {255, 255, 255, 0};
    // 255.255.255.255: no gateway.
    std::array<std::uint8_t, 4> gateway = {255, 255, 255, 255};
    bool rs232 = false;
    std::uint32_t baudRate = 0;
    std::uint8_t parity = 0;
    // The block's code: 2 for two stop bits, anything else one.
    std::uint8_t stopBitsCode = 0;
    std::uint32_t timeoutMs = 0;
    std::uint32_t cyclicDelayMs = 0;

    // The channels of the direction the block names: input when it has any, else output.
    std::uint16_t dmxChannels() const
    {
        return dmxInChannels != 0 ? dmxInChannels : dmxOutChannels;
    }
    SerialLine line() const
    {
        return {.rs232 = rs232,
                .baudRate = baudRate,
                .parity = parity,
                .stopBits = static_cast<std::uint8_t>(stopBitsCode == 2 ? 2 : 1),
                .timeoutMs = timeoutMs,
                .cyclicDelayMs = cyclicDelayMs};
    }
};

// The settings the device takes from a ParGen.xml's texts: a missing or unreadable value takes
// the device's default, an octet above 255 its low byte (as the device reads it).
DeviceSettings interpretParGen(const ParGenContent& content);

// "192.168.0.5".
std::string dottedAddress(const std::array<std::uint8_t, 4>& address);

} // namespace telvan

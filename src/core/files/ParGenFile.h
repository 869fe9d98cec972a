#pragma once
// ParGen.xml: the converter's communication parameters, as the editor reads and writes them.
#include "base/XmlFile.h"
#include "lang/Problem.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

inline constexpr const char* kParGenFileName = "ParGen.xml";

namespace pargen {
inline constexpr const char* kRoot = "Par_Gen";
inline constexpr const char* kVersionComment = "SW_VERSION = 1.101";
inline constexpr const char* kDmxDirection = "DMX_DMX";
inline constexpr const char* kDmxChannels = "DMX_Num_Channels";
inline constexpr const char* kDmxEndLineRes = "DMX_END_LINE_RES";
inline constexpr std::array<const char*, 4> kIp = {"Ethernet_IP1", "Ethernet_IP2", "Ethernet_IP3",
                                                   "Ethernet_IP4"};
inline constexpr std::array<const char*, 4> kMask = {"Ethernet_SM1", "Ethernet_SM2", "Ethernet_SM3",
                                                     "Ethernet_SM4"};
inline constexpr std::array<const char*, 4> kGateway = {"Ethernet_GAT1", "Ethernet_GAT2",
                                                        "Ethernet_GAT3", "Ethernet_GAT4"};
inline constexpr const char* kGatewayEnabled = "Ethernet_EN_GAT";
inline constexpr const char* kSerial = "ModbusM_SERIAL";
inline constexpr const char* kBaudRate = "ModbusM_BAUDRATE";
inline constexpr const char* kParity = "ModbusM_PARITY";
inline constexpr const char* kStopBits = "ModbusM_STOPBITS";
inline constexpr const char* kTimeout = "ModbusM_TIMEOUT";
inline constexpr const char* kCyclicDelay = "ModbusM_CYCLIC";
} // namespace pargen

// The items of the editor's drop-down lists; the file stores the item index.
inline constexpr std::array<const char*, 2> kDmxDirectionItems = {"IN", "OUT"};
inline constexpr std::array<const char*, 2> kSerialItems = {"RS232", "RS485"};
// The baud rates of the Modbus master's serial line, in list order.
inline constexpr std::array<std::uint32_t, 8> kBaudRates = {1200,  2400,  4800,  9600,
                                                            19200, 38400, 57600, 115200};
// The rate the device images carry for a baud-rate index outside the list.
inline constexpr std::uint32_t kFallbackBaudRate = 9600;

// The baud rate of a list index as the device images carry it.
constexpr std::uint32_t baudRateOfIndex(long long index)
{
    return index >= 0 && index < static_cast<long long>(kBaudRates.size())
               ? kBaudRates[static_cast<std::size_t>(index)]
               : kFallbackBaudRate;
}
inline constexpr std::array<const char*, 3> kParityItems = {"NONE", "ODD", "EVEN"};
inline constexpr std::array<const char*, 2> kStopBitsItems = {"1 Stop Bits", "2 Stop Bits"};

// What ParGen.xml holds, element by element: each element's text, or nothing when the file has
// no such element. The editor and the device each put their own defaults on top.
struct ParGenContent
{
    std::optional<std::string> dmxDirection, dmxChannels, dmxEndLineRes;
    std::array<std::optional<std::string>, 4> ip, mask, gateway;
    std::optional<std::string> gatewayEnabled, serial, baudRate, parity, stopBits, timeout,
        cyclicDelay;
};

struct ParGenRead
{
    ParGenContent content;
    // How the file loaded; a file that is missing, unreadable or malformed gives no elements.
    XmlLoad load;
};

// The one reader of ParGen.xml.
ParGenRead readParGen(const std::filesystem::path& path);

// What the editor shows: list indexes, check boxes and edit texts exactly as typed.
struct CommParameters
{
    int dmxDirection = 1;
    std::string dmxChannels = "512";
    bool dmxEndLineRes = false;
    std::array<std::string, 4> ip = {"192", "168", "0", "5"};
    std::array<std::string, 4> mask = {"255", "255", "255", "0"};
    std::array<std::string, 4> gateway = {"192", "168", "0", "1"};
    bool gatewayEnabled = false;
    int serial = 0;
    int baudRate = 7;
    int parity = 0;
    int stopBits = 0;
    std::string timeout = "1000";
    std::string cyclicDelay = "100";

    bool operator==(const CommParameters&) const = default;
};

struct CommParametersRead
{
    CommParameters values;
    FileRead status = FileRead::Missing;
    // Why the file could not be loaded, when it could not.
    std::string reason;
};

// Reads leniently: a missing element, a list index that is not an integer or lies outside its
// list, gives that control its default. A missing or malformed file gives all defaults.
CommParametersRead readParGenFile(const std::filesystem::path& path);

// The same, from what the file holds.
CommParameters commParametersFrom(const ParGenContent& content);

// What the file holds once `values` are written: every element's text.
ParGenContent parGenContentOf(const CommParameters& values);

// Writes the 22 elements in order; a failed save keeps the old file.
SaveResult writeParGenFile(const std::filesystem::path& path, const CommParameters& values);

// The editor's checks in order: every failing one, or only the first.
std::vector<Problem> commParameterProblems(const CommParameters& values, bool firstOnly);

// Whether `message` says the device address, mask or gateway cannot be taken as typed.
inline bool isAddressProblem(Msg message)
{
    return message == Msg::ParGenAddressOctet || message == Msg::ParGenMaskOctet ||
           message == Msg::ParGenMaskNotContiguous || message == Msg::ParGenGatewayOctet;
}

// What OK checks: the first failing error, if any.
std::optional<Problem> checkCommParameters(const CommParameters& values);

} // namespace telvan

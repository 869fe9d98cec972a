#pragma once
// Where the slaves are (a serial device, or a Modbus TCP host), and why a port or a connection
// could not be opened.
#include <optional>
#include <string>

namespace telvan {

// Where the slaves are: a serial device, or a Modbus TCP host (a gateway to the serial line).
struct ProbeEndpoint
{
    std::string serialPort = {};
    std::string host = {};
    int tcpPort = 502;

    bool tcp() const { return !host.empty(); }
    // "/dev/ttyUSB0" or "192.168.0.9:502".
    std::string text() const;
};

// "HOST" or "HOST:PORT" (an IPv6 address in brackets when it has a port); nothing when the
// port is not a number from 1 to 65535.
std::optional<ProbeEndpoint> tcpEndpoint(const std::string& text);

enum class PortFailure {
    None,
    Missing,
    Busy,
    PermissionDenied,
    NotSerial,
    HostNotFound,
    TimedOut, // no connection within the time-out
    Other
};

// What an errno from opening a serial port means for the user.
PortFailure portFailureOf(int error);

struct PortOpenFailure
{
    PortFailure kind = PortFailure::None;
    // The system's words, for the kinds that need them.
    std::string detail;
};

// The process that holds a UUCP lock file on the serial port (the convention of terminal
// programs and modem managers), when it still runs.
std::optional<long> portLockHolder(const std::string& port);

} // namespace telvan

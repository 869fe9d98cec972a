/*
 * Describes and parses where the slaves are, maps errno values from opening a serial port to
 * failure kinds, and finds a still-running process holding a UUCP lock file on a port.
 */
#include "bus/LineEndpoint.h"

#include "base/Text.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace telvan {

PortFailure portFailureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortFailure::Missing;
    case EBUSY:
    case EWOULDBLOCK:
        return PortFailure::Busy;
    case EACCES:
    case EPERM:
        return PortFailure::PermissionDenied;
    case ENOTTY:
    case EINVAL:
    case EISDIR:
        return PortFailure::NotSerial;
    default:
        return PortFailure::Other;
    }
}

std::string ProbeEndpoint::text() const
{
    if (!tcp())
        return serialPort;
    // A host with a colon is taken as IPv6 and bracketed, so "::1" at port 502 reads "[::1]:502".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(tcpPort);
}

std::optional<ProbeEndpoint> tcpEndpoint(const std::string& text)
{
    ProbeEndpoint endpoint;
    std::string port;
    // Bracketed form: nothing after ']' keeps the default port 502; anything else must be ':' and
    // a port.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        endpoint.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return std::nullopt;
            port = text.substr(close + 2);
            if (port.empty())
                return std::nullopt;
        }
    } else if (const std::size_t colon = text.rfind(':');
               colon != std::string::npos && text.find(':') == colon) {
        // Exactly one colon: the host is before it and the port after it.
        endpoint.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    } else {
        // No colon, or several as in a bare IPv6 address: the whole text is the host, with the
        // default port.
        endpoint.host = text;
    }
    if (trimView(endpoint.host).empty())
        return std::nullopt;
    if (!port.empty()) {
        const std::optional<std::int32_t> number = parseInteger(port);
        if (!number || *number < 1 || *number > 65535)
            return std::nullopt;
        endpoint.tcpPort = *number;
    }
    return endpoint;
}

std::optional<long> portLockHolder(const std::string& port)
{
    const std::string name = std::filesystem::path(port).filename().string();
    for (const char* folder : {"/run/lock/", "/var/lock/"}) {
        std::ifstream file(std::string(folder) + "LCK.." + name);
        long pid = 0;
        // Signal 0 only checks the process, so success or EPERM means it exists; this process's
        // own pid is skipped, and /run/lock is tried before /var/lock.
        if (file >> pid && pid > 0 && pid != getpid() &&
            (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            return pid;
    }
    return std::nullopt;
}

} // namespace telvan

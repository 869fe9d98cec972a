/*
 * Builds one ICMP echo request by hand, sends it from a fresh socket and waits for the matching
 * reply until a deadline. Each call opens and closes its own socket. Only the sequence counter
 * carries over between calls, so consecutive echoes can be told apart.
 */
#include "system/IcmpEchoClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace telvan {

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kMessageBytes = kHeaderBytes + kEchoDataBytes;

// Sums 16-bit big-endian words, pads an odd last byte with a zero, folds the carries back in and
// inverts the result. It is computed while the checksum field is still zero.
std::uint16_t internetChecksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(bytes[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class Socket
{
public:
    Socket()
    {
        // The datagram socket needs no privilege, and on it the system supplies the identifier.
        fd_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        if (fd_ < 0) {
            fd_ = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
            raw_ = true;
        }
    }
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool raw() const { return raw_; }
    bool open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool raw_ = false;
};

std::uint16_t localIdentifier(const Socket& socket)
{
    if (socket.raw())
        return static_cast<std::uint16_t>(getpid());
    // A datagram socket's echoes carry the socket's local port as their identifier.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

} // namespace

EchoOutcome SocketIcmpEchoClient::echo(const std::string& address, const std::string& text,
                                       int timeoutMs)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &destination.sin_addr) != 1)
        return {true, 0};
    Socket socket;
    if (!socket.open())
        return {true, 0};

    // Wraps from 65535 to 0.
    const std::uint16_t sequence = ++sequence_;
    std::array<std::uint8_t, kMessageBytes> request{};
    request[0] = ICMP_ECHO;
    const auto tick =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    std::memcpy(&request[kHeaderBytes], &tick, sizeof tick);
    std::memcpy(&request[kHeaderBytes + 4], text.data(),
                std::min<std::size_t>(text.size(), kEchoDataBytes - 4));
    std::uint16_t identifier = static_cast<std::uint16_t>(getpid());
    request[4] = static_cast<std::uint8_t>(identifier >> 8);
    request[5] = static_cast<std::uint8_t>(identifier);
    request[6] = static_cast<std::uint8_t>(sequence >> 8);
    request[7] = static_cast<std::uint8_t>(sequence);
    const std::uint16_t checksum = internetChecksum(request.data(), request.size());
    request[2] = static_cast<std::uint8_t>(checksum >> 8);
    request[3] = static_cast<std::uint8_t>(checksum);
    if (sendto(socket.fd(), request.data(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination) < 0)
        return {true, 0};
    // For a raw socket the identifier stays the process id. A datagram socket's replies carry its
    // local port, which is read once the send has bound it.
    identifier = localIdentifier(socket);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::array<std::uint8_t, 65536> reply{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is measured again on each turn, so replies from other hosts cannot
        // stretch the wait past the deadline.
        if (left.count() <= 0)
            return {false, 0};
        pollfd waiting{socket.fd(), POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            continue;
        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        const ssize_t size = recvfrom(socket.fd(), reply.data(), reply.size(), 0,
                                      reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (size <= 0 || source.sin_addr.s_addr != destination.sin_addr.s_addr)
            continue;
        std::size_t offset = 0;
        if (socket.raw()) {
            // The low four bits of the first byte give the IP header length in 32-bit words: 5
            // means 20 bytes.
            offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4; // the IP header comes first
            if (static_cast<std::size_t>(size) < offset + kHeaderBytes)
                continue;
        }
        const std::uint8_t* icmp = reply.data() + offset;
        const auto icmpSize = static_cast<std::size_t>(size) - offset;
        // Drops anything but an echo reply, such as echo requests that a raw socket also receives.
        if (icmpSize < kHeaderBytes || icmp[0] != ICMP_ECHOREPLY)
            continue;
        const auto replyIdentifier = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
        const auto replySequence = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        // The identifier is compared only on a raw socket, where every ICMP message to the host
        // arrives.
        if (replySequence != sequence || (socket.raw() && replyIdentifier != identifier))
            continue;
        // The size counts the ICMP header and data without any IP header, so a full reply gives
        // 1036.
        return {false, static_cast<int>(icmpSize)};
    }
}

} // namespace telvan

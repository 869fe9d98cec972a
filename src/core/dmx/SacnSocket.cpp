/*
 * Wraps IPv4 UDP sockets for sACN: a sender that encodes each slot array into an E1.31 data packet
 * and sends it to one stored address, and a receiver that drains every waiting datagram without
 * blocking, keeps the valid data packets of its own universe and dates each by the kernel's
 * receive timestamp. Each object owns its socket and closes it when destroyed; open is the only
 * way to make one, and it returns nothing, with a reason in failure, when setup fails.
 */
#include "dmx/SacnSocket.h"

#include "base/FileIo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace telvan {

std::unique_ptr<SacnSender> SacnSender::open(std::uint16_t universe, const std::string& host,
                                             std::uint16_t port, std::string& failure)
{
    std::unique_ptr<SacnSender> sender(new SacnSender);
    sender->universe_ = universe;
    std::random_device random;
    // A fresh random CID for each sender, so each opened sender is a distinct source to receivers.
    for (std::uint8_t& byte : sender->cid_)
        byte = static_cast<std::uint8_t>(random());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port == 0 ? e131::kPort : port);
    const std::string target = host.empty() ? e131::multicastGroup(universe) : host;
    // A numeric address is used as it stands; anything else is resolved by name, taking the first
    // IPv4 result.
    if (inet_pton(AF_INET, target.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (const int rc = getaddrinfo(target.c_str(), nullptr, &hints, &found); rc != 0) {
            failure = target + ": " + gai_strerror(rc);
            return nullptr;
        }
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    sender->socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sender->socket_ == -1) {
        failure = systemErrorText(errno);
        return nullptr;
    }
    const std::uint8_t ttl = 8;
    // A multicast TTL of 8 allows up to eight router hops; if setting it fails, that is ignored
    // and the system's default stays.
    setsockopt(sender->socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&address);
    // The address is kept as raw bytes and handed to sendto on each send.
    sender->address_.assign(raw, raw + sizeof address);
    return sender;
}

SacnSender::~SacnSender()
{
    if (socket_ != -1)
        ::close(socket_);
}

bool SacnSender::send(std::span<const std::uint8_t> slots)
{
    e131::DataPacket packet;
    packet.cid = cid_;
    packet.sourceName = "Telvan_DMX bench run";
    // The sequence number wraps from 255 to 0 after every 256 packets.
    packet.sequence = sequence_++;
    packet.universe = universe_;
    packet.levels.assign(slots.begin(), slots.end());
    const std::vector<std::uint8_t> bytes = e131::encode(packet);
    // True only when the system took the whole datagram in one call.
    return ::sendto(socket_, bytes.data(), bytes.size(), 0,
                    reinterpret_cast<const sockaddr*>(address_.data()),
                    static_cast<socklen_t>(address_.size())) == static_cast<ssize_t>(bytes.size());
}

std::unique_ptr<SacnReceiver> SacnReceiver::open(std::uint16_t universe, std::uint16_t port,
                                                 std::string& failure)
{
    std::unique_ptr<SacnReceiver> receiver(new SacnReceiver);
    receiver->universe_ = universe;
    // Non-blocking, so receive can read until the queue is empty and then return.
    receiver->socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (receiver->socket_ == -1) {
        failure = systemErrorText(errno);
        return nullptr;
    }
    const int yes = 1;
    // Lets other sockets that also set it bind the same port, so several listeners can share it.
    setsockopt(receiver->socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Each packet carries the time it arrived, so that a run busy on the bus still knows it. (The
    // system may turn its stamps on a moment after the first socket asks; a packet before that
    // carries the time it is read.)
    setsockopt(receiver->socket_, SOL_SOCKET, SO_TIMESTAMPNS, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port == 0 ? e131::kPort : port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(receiver->socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == -1) {
        failure = "port " + std::to_string(ntohs(address.sin_port)) + ": " + systemErrorText(errno);
        return nullptr;
    }
    socklen_t length = sizeof address;
    // Reads back the port actually bound, which port() reports.
    getsockname(receiver->socket_, reinterpret_cast<sockaddr*>(&address), &length);
    receiver->port_ = ntohs(address.sin_port);
    // The universe's group, where a network has one; unicast comes in either way.
    ip_mreq group{};
    inet_pton(AF_INET, e131::multicastGroup(universe).c_str(), &group.imr_multiaddr);
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    setsockopt(receiver->socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    return receiver;
}

SacnReceiver::~SacnReceiver()
{
    if (socket_ != -1)
        ::close(socket_);
}

std::vector<SacnReceiver::Arrival> SacnReceiver::receive()
{
    std::vector<Arrival> arrivals;
    std::uint8_t buffer[1144];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    // Reads until recvmsg returns no data, which on this non-blocking socket means the queue is
    // empty or an error occurred.
    for (;;) {
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t count = ::recvmsg(socket_, &message, 0);
        if (count <= 0)
            break;
        std::optional<e131::DataPacket> packet =
            e131::decode({buffer, static_cast<std::size_t>(count)});
        // Unicast to the port can carry any universe, and other ACN packets fail decoding; both
        // are skipped.
        if (!packet || packet->universe != universe_)
            continue;
        // The kernel's stamp is on the wall clock; its age carries over to the steady one.
        const auto steadyNow = std::chrono::steady_clock::now();
        auto at = steadyNow;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                const auto stamped = std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(stamp.tv_sec) +
                        std::chrono::nanoseconds(stamp.tv_nsec)));
                // For example, a stamp 30 ms old on the wall clock sets at to 30 ms before the
                // steady now; a zero or negative age, as after the wall clock is set back, leaves
                // the time of reading.
                const auto age = std::chrono::system_clock::now() - stamped;
                if (age > std::chrono::system_clock::duration::zero())
                    at -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
            }
        arrivals.push_back({std::move(*packet), at});
    }
    return arrivals;
}

} // namespace telvan

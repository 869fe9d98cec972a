#pragma once
// sACN over UDP: a sender of one universe (multicast, or unicast to a host) and a receiver of one
// universe (its multicast group, and unicast to this computer).
#include "dmx/E131.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

class SacnSender
{
public:
    // `host` empty: the universe's multicast group. `port` 0: the E1.31 port. Nothing, and why in
    // `failure`, when no socket can be made or the host is unknown.
    static std::unique_ptr<SacnSender> open(std::uint16_t universe, const std::string& host,
                                            std::uint16_t port, std::string& failure);
    ~SacnSender();
    SacnSender(const SacnSender&) = delete;
    SacnSender& operator=(const SacnSender&) = delete;

    // One data packet with these slots and the next sequence number; false when it could not go.
    bool send(std::span<const std::uint8_t> slots);

private:
    SacnSender() = default;
    int socket_ = -1;
    std::uint16_t universe_ = 1;
    std::uint8_t sequence_ = 0;
    std::array<std::uint8_t, 16> cid_{};
    std::vector<std::uint8_t> address_; // a sockaddr_in
};

class SacnReceiver
{
public:
    // Listens on `port` (0: the E1.31 port) of every address, joined to the universe's group.
    static std::unique_ptr<SacnReceiver> open(std::uint16_t universe, std::uint16_t port,
                                              std::string& failure);
    ~SacnReceiver();
    SacnReceiver(const SacnReceiver&) = delete;
    SacnReceiver& operator=(const SacnReceiver&) = delete;

    struct Arrival
    {
        e131::DataPacket packet;
        // When it reached this computer, as the system stamped it: not when it was read.
        std::chrono::steady_clock::time_point at;
    };
    // Every data packet of the universe waiting, oldest first, without waiting.
    std::vector<Arrival> receive();
    std::uint16_t port() const { return port_; }
    // The socket, to wait on (poll) for a packet without reading it.
    int descriptor() const { return socket_; }

private:
    SacnReceiver() = default;
    int socket_ = -1;
    std::uint16_t universe_ = 1;
    std::uint16_t port_ = 0;
};

} // namespace telvan

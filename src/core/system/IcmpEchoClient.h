#pragma once
// Sends one ICMP echo request and reports how it ended.
#include <string>

namespace telvan {

inline constexpr int kEchoTimeoutMs = 400;
// The echo's data: a 4-byte tick count, the address text, then zeros (an ICMP message of 1036).
inline constexpr int kEchoDataBytes = 1028;

struct EchoOutcome
{
    // The address could not be resolved or no socket could be opened: no echo was sent.
    bool failed = false;
    // Bytes of the matching reply; 0 when none came within the time-out.
    int receivedBytes = 0;
};

class IcmpEchoClient
{
public:
    virtual ~IcmpEchoClient() = default;
    // Sends an echo to the dotted IPv4 `address`, carrying `text`, and waits for its reply.
    virtual EchoOutcome echo(const std::string& address, const std::string& text,
                             int timeoutMs) = 0;
};

// The real client: an unprivileged ICMP datagram socket where the system allows it, a raw
// socket otherwise. Replies count only when identifier, sequence and source match.
class SocketIcmpEchoClient : public IcmpEchoClient
{
public:
    EchoOutcome echo(const std::string& address, const std::string& text, int timeoutMs) override;

private:
    unsigned short sequence_ = 0;
};

} // namespace telvan

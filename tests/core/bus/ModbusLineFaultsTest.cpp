// The probe on a misbehaving line: slaves written here that trickle, answer late, answer for
// another unit or never answer, over Modbus TCP on 127.0.0.1 and RTU on a pseudo-terminal.
#include "bus/ModbusFrames.h"
#include "bus/ModbusProbe.h"
#include "bus/ProbeReport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace telvan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
// Answers request number `index` (from 0) on `fd`, however it likes.
using Handler = std::function<void(int fd, const Bytes& request, int index)>;

// Resumes after partial writes; a write that returns zero or fails ends it silently, so a peer
// that has gone away just gets a shorter reply.
void writeBytes(int fd, const Bytes& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (count <= 0)
            return;
        sent += static_cast<std::size_t>(count);
    }
}

// Reads one whole request: `headerBytes` first, then as many as `rest` says are left.
bool readRequest(int fd, Bytes& request, std::size_t headerBytes,
                 const std::function<std::size_t(const Bytes&)>& rest, std::stop_token stop)
{
    // Reads one byte per poll, so nothing past the current request is consumed. `wanted` grows
    // once, when the header is complete, by what `rest` computes from it. Returns false on a stop
    // request or on a read that yields no byte, which is how a closed or shut-down peer ends the
    // serving loops.
    request.clear();
    std::size_t wanted = headerBytes;
    while (request.size() < wanted) {
        pollfd watched{fd, POLLIN, 0};
        if (stop.stop_requested())
            return false;
        // The 20 ms poll bounds how long a stop request goes unseen; a poll timeout or error just
        // loops back to the stop check.
        if (::poll(&watched, 1, 20) <= 0)
            continue;
        std::uint8_t byte = 0;
        if (::read(fd, &byte, 1) != 1)
            return false;
        request.push_back(byte);
        if (request.size() == headerBytes)
            wanted = headerBytes + rest(request);
    }
    return true;
}

// A Modbus TCP server on 127.0.0.1 that serves one connection with `handler`.
class HostileTcpServer
{
public:
    // Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back.
    // The thread starts last because `serve` uses `listener_`.
    explicit HostileTcpServer(Handler handler) : handler_(std::move(handler))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    // Joins before closing the listener, so `serve` never polls a closed descriptor. A sleeping
    // handler is not interrupted, so destruction waits for it to return.
    ~HostileTcpServer()
    {
        thread_.request_stop();
        thread_.join();
        ::close(listener_);
    }
    ProbeEndpoint endpoint() const { return {.host = "127.0.0.1", .tcpPort = port_}; }

private:
    void serve(std::stop_token stop)
    {
        pollfd watched{listener_, POLLIN, 0};
        // Polling in 20 ms steps lets the destructor end a server that no client ever reaches.
        while (!stop.stop_requested() && ::poll(&watched, 1, 20) <= 0)
            ;
        if (stop.stop_requested())
            return;
        // Only this one connection is served; once readRequest returns false, the client is closed
        // and the thread ends.
        const int client = ::accept(listener_, nullptr, nullptr);
        Bytes request;
        // The header is the 7-byte MBAP prefix. header[5] is the low byte of its length, which
        // counts the unit byte and the PDU, so one less is left to read. A holding-register read
        // has length 6: 5 more bytes, 12 in all.
        for (int index = 0; readRequest(
                 client, request, 7, [](const Bytes& header) { return header[5] - 1u; }, stop);
             ++index)
            handler_(client, request, index);
        ::close(client);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::jthread thread_;
};

// A serial slave on a pseudo-terminal: the probe opens its other end as a USB adapter.
class HostileSerialSlave
{
public:
    // openpty gives both ends, with the slave end's path in `name`. The slave end is made raw so
    // bytes pass unaltered, and the thread reads requests and writes replies on the master end.
    explicit HostileSerialSlave(Handler handler) : handler_(std::move(handler))
    {
        char name[256] = {};
        ::openpty(&master_, &slave_, name, nullptr, nullptr);
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        device_ = name;
        thread_ = std::jthread([this](std::stop_token stop) {
            Bytes request;
            // The probe's read requests are 8 bytes: unit, function, address, count, CRC.
            for (int index = 0; readRequest(
                     master_, request, 8, [](const Bytes&) { return 0u; }, stop);
                 ++index)
                handler_(master_, request, index);
        });
    }
    ~HostileSerialSlave()
    {
        thread_.request_stop();
        thread_.join();
        ::close(master_);
        ::close(slave_);
    }
    ProbeEndpoint endpoint() const { return {.serialPort = device_}; }

private:
    Handler handler_;
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::jthread thread_;
};

// The reply a good slave gives to a read of holding registers: each register holds its address.
Bytes registersReply(const Bytes& pdu)
{
    // `pdu` is the function, then the start address and count, both big-endian. The reply echoes
    // the function, gives twice the count as its byte count, and gives each register its own
    // address as value: 1 register at 200 gives {0x03, 0x02, 0x00, 0xC8}.
    const int address = (pdu[1] << 8) | pdu[2];
    const int count = (pdu[3] << 8) | pdu[4];
    Bytes reply{pdu[0], static_cast<std::uint8_t>(2 * count)};
    for (int index = 0; index < count; ++index) {
        reply.push_back(static_cast<std::uint8_t>((address + index) >> 8));
        reply.push_back(static_cast<std::uint8_t>((address + index) & 0xFF));
    }
    return reply;
}

Bytes tcpReply(const Bytes& request, std::uint8_t unit)
{
    // The PDU follows the 7-byte header. The transaction is echoed but the unit is the caller's,
    // so a test can answer for another unit under the right transaction.
    const Bytes pdu(request.begin() + 7, request.end());
    const std::uint16_t transaction = static_cast<std::uint16_t>((request[0] << 8) | request[1]);
    return modbusframe::tcpFrame(transaction, unit, registersReply(pdu));
}

Bytes rtuReply(const Bytes& request)
{
    // Strips the unit byte and the 2-byte CRC around the PDU; request[0] goes back as the reply's
    // unit.
    return modbusframe::rtuFrame(request[0],
                                 registersReply(Bytes(request.begin() + 1, request.end() - 2)));
}

// `position` is the data-area byte where the first register lands, two bytes per register; `valid`
// is set so the probe sends the rule.
ProbeRule holdingRule(int row, int slave, int address, int count, int position)
{
    ProbeRule rule;
    rule.row = row;
    rule.slave = slave;
    rule.function = 3;
    rule.address = address;
    rule.count = count;
    rule.position = position;
    rule.valid = true;
    return rule;
}

// A failed open is only an EXPECT, so callers still ASSERT_TRUE the link before using it.
std::unique_ptr<ModbusLink> openLink(const ProbeEndpoint& endpoint, const char* timeoutMs)
{
    CommParameters parameters;
    parameters.timeout = timeoutMs;
    PortOpenFailure failure;
    std::unique_ptr<ModbusLink> link = ModbusLink::open(endpoint, parameters, failure);
    EXPECT_TRUE(link) << failure.detail;
    return link;
}

// One byte every 0.3 s with a time-out of 0.5 s: the whole reply is bounded by the time-out.
TEST(ModbusLineFaultsTest, ATrickledReplyEndsAtTheTimeOut)
{
    // The first 8 bytes of the reply, over 2.4 s; a byte time-out alone would wait for them all.
    HostileSerialSlave slave([](int fd, const Bytes& request, int) {
        // Only 8 of the 25 bytes a 10-register reply takes ever come. At 300 ms each, the handler
        // runs 2.4 s, beyond the 1.5 s the probe must finish in.
        const Bytes reply = rtuReply(request);
        for (std::size_t byte = 0; byte < 8; ++byte) {
            writeBytes(fd, {reply[byte]});
            std::this_thread::sleep_for(300ms);
        }
    });
    const auto link = openLink(slave.endpoint(), "500");
    ASSERT_TRUE(link);
    DataBytes area{};
    const Clock::time_point start = Clock::now();
    const RuleOutcome outcome = link->run(holdingRule(1, 1, 0, 10, 0), area, {});
    EXPECT_LT(Clock::now() - start, 1500ms);
    EXPECT_EQ(outcome.status, ProbeStatus::TimedOut);
    EXPECT_TRUE(outcomeStatusText(outcome, builtInTexts())
                    .starts_with("time-out: the reply was incomplete at the time-out; bytes "
                                 "received: "))
        << outcomeStatusText(outcome, builtInTexts());
}

TEST(ModbusLineFaultsTest, StopEndsTheWaitForAReplyAtOnce)
{
    // Never answers, and the 60 s time-out is far past the 2 s bound, so only the stop 200 ms in
    // can end the wait.
    HostileTcpServer silent([](int, const Bytes&, int) {});
    const auto link = openLink(silent.endpoint(), "60000");
    ASSERT_TRUE(link);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const std::vector<ProbeRule> rules = {holdingRule(1, 1, 0, 1, 0), holdingRule(2, 1, 1, 1, 2)};
    const Clock::time_point start = Clock::now();
    const ProbePass pass = runProbe(*link, rules, {}, stop.get_token());
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(pass.stopped);
    // The rule whose wait was cut short is NotRun like the one never reached, and neither counts
    // as failed.
    EXPECT_EQ(pass.outcomes[0].status, ProbeStatus::NotRun);
    EXPECT_EQ(pass.outcomes[1].status, ProbeStatus::NotRun);
    EXPECT_EQ(pass.failed, 0);
}

TEST(ModbusLineFaultsTest, ATcpReplyFromAnotherUnitIsABadReply)
{
    HostileTcpServer other([](int fd, const Bytes& request, int) {
        // Right transaction, wrong unit: rule slave 7 gets its answer from unit 8.
        writeBytes(fd, tcpReply(request, request[6] + 1));
    });
    const auto link = openLink(other.endpoint(), "1000");
    ASSERT_TRUE(link);
    DataBytes area{};
    const RuleOutcome outcome = link->run(holdingRule(1, 7, 4, 1, 0), area, {});
    EXPECT_EQ(outcome.status, ProbeStatus::BadReply);
    ASSERT_TRUE(outcome.fault);
    EXPECT_EQ(describe(*outcome.fault, builtInTexts()), "the reply came from another unit: 8");
    // The rule would put register 4 in bytes 0 and 1, so byte 1 would hold 4; zero shows the bad
    // reply was not placed.
    EXPECT_EQ(area[1], 0);
}

// A peer that resets the connection halfway through its reply: said as the connection closed
// by the other side, not as whatever an earlier call left behind.
TEST(ModbusLineFaultsTest, AConnectionResetMidReplyIsSaidAsSuch)
{
    HostileTcpServer resetting([](int fd, const Bytes& request, int) {
        const Bytes reply = tcpReply(request, request[6]);
        // Sends five bytes of a valid reply, then pauses so they reach the probe. Zero linger
        // makes the close send a reset. The read shutdown makes the next read yield nothing, so
        // `serve` closes the socket as soon as this handler returns.
        writeBytes(fd, Bytes(reply.begin(), reply.begin() + 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The server's close that follows resets the connection.
        const linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::shutdown(fd, SHUT_RD);
    });
    const auto link = openLink(resetting.endpoint(), "1000");
    ASSERT_TRUE(link);
    DataBytes area{};
    const RuleOutcome outcome = link->run(holdingRule(1, 7, 4, 1, 0), area, {});
    EXPECT_EQ(outcome.status, ProbeStatus::PortError);
    ASSERT_TRUE(outcome.fault) << outcome.detail;
    EXPECT_EQ(describe(*outcome.fault, builtInTexts()),
              "the connection was closed by the other side");
}

// A reply that comes after its time-out carries its own transaction and is dropped; the next
// rule gets its own answer.
TEST(ModbusLineFaultsTest, ALateTcpReplyIsNotTheNextRulesAnswer)
{
    HostileTcpServer late([](int fd, const Bytes& request, int index) {
        // 700 ms against a 400 ms time-out: the first reply, with value 100, arrives while the
        // second rule is waiting.
        if (index == 0)
            std::this_thread::sleep_for(700ms);
        writeBytes(fd, tcpReply(request, request[6]));
    });
    const auto link = openLink(late.endpoint(), "400");
    ASSERT_TRUE(link);
    const std::vector<ProbeRule> rules = {holdingRule(1, 1, 100, 1, 0),
                                          holdingRule(2, 1, 200, 1, 2)};
    const ProbePass pass = runProbe(*link, rules, {}, {});
    EXPECT_EQ(pass.outcomes[0].status, ProbeStatus::TimedOut);
    ASSERT_EQ(pass.outcomes[1].status, ProbeStatus::Answered)
        << outcomeStatusText(pass.outcomes[1], builtInTexts());
    // 200 shows the stale reply was skipped. Byte 0 stays zero because the timed-out rule placed
    // nothing, and byte 3 is the low byte of 200 at position 2.
    EXPECT_EQ(pass.outcomes[1].values, (std::vector<std::uint16_t>{200}));
    EXPECT_EQ(pass.readArea[0], 0);
    EXPECT_EQ(pass.readArea[3], 200);
}

// On a serial line a late reply cannot be told by a transaction: it is checked against the
// request it meets, and never placed as that rule's data.
TEST(ModbusLineFaultsTest, ALateSerialReplyIsNotTheNextRulesAnswer)
{
    HostileSerialSlave late([](int fd, const Bytes& request, int index) {
        // The first reply comes 200 ms after its time-out. Slave, address and count differ between
        // the rules, so slave 1's 4-byte reply cannot pass as slave 2's one-register answer.
        if (index == 0)
            std::this_thread::sleep_for(600ms);
        writeBytes(fd, rtuReply(request));
    });
    const auto link = openLink(late.endpoint(), "400");
    ASSERT_TRUE(link);
    const std::vector<ProbeRule> rules = {holdingRule(1, 1, 100, 2, 0),
                                          holdingRule(2, 2, 200, 1, 4)};
    const ProbePass pass = runProbe(*link, rules, {}, {});
    EXPECT_EQ(pass.outcomes[0].status, ProbeStatus::TimedOut);
    EXPECT_NE(pass.outcomes[1].status, ProbeStatus::Answered);
    // Bytes 4 and 5 are the second rule's register; they stay zero and unmarked.
    EXPECT_EQ(pass.readArea[4], 0);
    EXPECT_EQ(pass.readArea[5], 0);
    EXPECT_FALSE(pass.readFilled.test(4));
}

TEST(ModbusLineFaultsTest, SerialRepliesAreCheckedAgainstTheirRequest)
{
    struct Case
    {
        const char* name;
        std::function<Bytes(const Bytes&)> reply;
        std::string detail;
    };
    // Each case spoils one part of a valid reply to a 2-register read: the last CRC byte, the
    // unit, or the count the reply is built from.
    const Case cases[] = {
        {"CRC",
         [](const Bytes& request) {
             Bytes frame = rtuReply(request);
             frame.back() ^= 0xFF;
             return frame;
         },
         "the reply's CRC is wrong"},
        {"Slave",
         [](const Bytes& request) {
             Bytes other = request;
             other[0] = 9;
             return rtuReply(other);
         },
         "the reply came from another slave: 9"},
        {"ByteCount",
         [](const Bytes& request) {
             // Built for a count of 1, the reply holds 2 data bytes against the 4 that two
             // registers need.
             Bytes shorter = request;
             shorter[5] = 1; // one register where two were asked for
             return rtuReply(shorter);
         },
         "the reply holds other data bytes than the request asked for (held, asked for): 2, 4"},
    };
    for (const Case& c : cases) {
        // A fresh slave and link per case, so nothing one case leaves on the line meets the next.
        HostileSerialSlave slave(
            [&](int fd, const Bytes& request, int) { writeBytes(fd, c.reply(request)); });
        const auto link = openLink(slave.endpoint(), "500");
        ASSERT_TRUE(link);
        DataBytes area{};
        const RuleOutcome outcome = link->run(holdingRule(1, 1, 0, 2, 0), area, {});
        EXPECT_EQ(outcome.status, ProbeStatus::BadReply) << c.name;
        ASSERT_TRUE(outcome.fault) << c.name;
        EXPECT_EQ(describe(*outcome.fault, builtInTexts()), c.detail) << c.name;
    }
}

// A listener whose queue is full drops the handshake: the connection times out, and says so.
TEST(ModbusLineFaultsTest, ATcpConnectionThatTimesOutIsSaidSo)
{
    // Backlog 0 plus three connections nobody accepts fill the queue, so the probe's handshake
    // gets no answer.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int filler = 0; filler < 3; ++filler) {
        // Non-blocking, so connect returns at once on a full queue.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(50ms);
    CommParameters parameters;
    parameters.timeout = "300";
    PortOpenFailure failure;
    const auto link = ModbusLink::open({.host = "127.0.0.1", .tcpPort = ntohs(address.sin_port)},
                                       parameters, failure);
    // Closed before any check, so a skip or a failure leaves no socket open.
    for (const int filler : fillers)
        ::close(filler);
    ::close(listener);
    // How many connections a backlog of 0 admits is up to the system; if the probe still got in,
    // this case cannot be made.
    if (link)
        GTEST_SKIP() << "this system accepted the connection beyond the listener's queue";
    EXPECT_EQ(failure.kind, PortFailure::TimedOut) << failure.detail;
}

} // namespace
} // namespace telvan

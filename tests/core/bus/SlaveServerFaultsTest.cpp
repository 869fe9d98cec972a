// The simulated slaves against hostile masters: one that never reads its replies, one whose
// requests are held by the delay, a crowd connecting at once, and an RTU line that never falls
// silent. None of them may hold up another master or the stop.
#include "bus/ModbusFrames.h"

#include "ManualClock.h"
#include "bus/SimulatedSlaves.h"
#include "bus/SlaveServer.h"

#include "RuleTables.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace telvan {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Slave 1 serves holding registers 0 to 124.
SimulatedSlaves slaves()
{
    AccessTables tables{
        test::ruleTable(AccessTableKind::Read, {{"1", "Holding Register", "0", "125", "0"}}),
        blankAccessTable(AccessTableKind::Write)};
    return SimulatedSlaves::fromConfiguration(configurationOf({}, std::move(tables), {}));
}

std::unique_ptr<SlaveServer> startTcp(int delayMs, SlaveServer::Listener listener = {})
{
    PortOpenFailure failure;
    std::unique_ptr<SlaveServer> server =
        SlaveServer::start(slaves(), {.tcpHost = "127.0.0.1", .tcpPort = 0, .delayMs = delayMs},
                           std::move(listener), failure);
    EXPECT_TRUE(server) << failure.detail;
    return server;
}

// A plain socket to the server, connected.
int connectTo(int port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

std::vector<std::uint8_t> readRequest(std::uint16_t transaction, std::uint16_t count)
{
    return modbusframe::tcpFrame(
        transaction, 1,
        modbusframe::requestPdu(
            {.unit = 1, .function = modbus::kReadHoldingRegisters, .address = 0, .count = count}));
}

// Whether a plain libmodbus master is answered within `timeout`.
bool masterAnswered(int port, std::chrono::milliseconds timeout)
{
    modbus_t* master = modbus_new_tcp("127.0.0.1", port);
    modbus_set_response_timeout(master, 0, static_cast<std::uint32_t>(timeout.count() * 1000));
    modbus_set_slave(master, 1);
    std::uint16_t values[4];
    const bool answered =
        modbus_connect(master) == 0 && modbus_read_registers(master, 0, 4, values) == 4;
    modbus_close(master);
    modbus_free(master);
    return answered;
}

// How long a stop takes; a server stuck in a write to one client never ends it.
std::chrono::milliseconds stopTime(SlaveServer& server)
{
    const auto before = Clock::now();
    server.stop();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
}

TEST(SlaveServerFaultsTest, AClientThatNeverReadsIsDroppedAndHoldsUpNobody)
{
    std::atomic<bool> dropped = false;
    std::string droppedClient;
    const std::unique_ptr<SlaveServer> server = startTcp(0, [&](const ServedRequest& served) {
        if (served.clientDropped) {
            droppedClient = served.client;
            dropped = true;
        }
    });
    ASSERT_TRUE(server);
    const int greedy = connectTo(server->tcpPort(), 4096);
    fcntl(greedy, F_SETFL, O_NONBLOCK);
    // Requests for 125 registers, sent as fast as the server takes them, never a reply read.
    const auto giveUp = Clock::now() + 20s;
    for (std::uint16_t transaction = 0; !dropped && Clock::now() < giveUp; ++transaction) {
        const std::vector<std::uint8_t> request = readRequest(transaction, 125);
        if (::send(greedy, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
            if (errno != EAGAIN)
                break; // dropped: the connection is gone
            std::this_thread::sleep_for(1ms);
        }
        if (transaction % 1000 == 0) {
            EXPECT_TRUE(masterAnswered(server->tcpPort(), 1000ms)) << transaction;
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(droppedClient.rfind("127.0.0.1:", 0), 0u) << droppedClient;
    EXPECT_TRUE(masterAnswered(server->tcpPort(), 1000ms));
    EXPECT_LT(stopTime(*server), 2000ms);
    ::close(greedy);
}

TEST(SlaveServerFaultsTest, TheStopEndsTheServerWhatADelayHolds)
{
    const std::unique_ptr<SlaveServer> server = startTcp(400);
    ASSERT_TRUE(server);
    // Ten requests at once from one client, each held 400 ms.
    const int patient = connectTo(server->tcpPort());
    std::vector<std::uint8_t> requests;
    for (std::uint16_t transaction = 0; transaction < 10; ++transaction) {
        const std::vector<std::uint8_t> request = readRequest(transaction, 2);
        requests.insert(requests.end(), request.begin(), request.end());
    }
    ASSERT_EQ(::send(patient, requests.data(), requests.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(requests.size()));
    std::this_thread::sleep_for(50ms);
    // Another master waits its own delay, not the other client's ten (4 s).
    const auto asked = Clock::now();
    EXPECT_TRUE(masterAnswered(server->tcpPort(), 2000ms));
    EXPECT_LT(Clock::now() - asked, 2000ms);
    // Every one of the ten is answered, in order, about the delay after it came.
    std::vector<std::uint8_t> replies;
    pollfd watched{patient, POLLIN, 0};
    while (replies.size() < 10 * 13 && ::poll(&watched, 1, 2000) > 0) {
        std::uint8_t bytes[512];
        const ssize_t count = ::read(patient, bytes, sizeof bytes);
        if (count <= 0)
            break;
        replies.insert(replies.end(), bytes, bytes + count);
    }
    ASSERT_EQ(replies.size(), 10u * 13u);
    for (std::size_t reply = 0; reply < 10; ++reply)
        EXPECT_EQ(replies[reply * 13 + 1], reply) << "transaction";
    // A stop while replies are held does not wait for them.
    ASSERT_EQ(::send(patient, requests.data(), requests.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(requests.size()));
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(stopTime(*server), 1000ms);
    ::close(patient);
}

// The delay follows the clock the server is given: a reply held for 400 ms of that clock is not
// sent while real time passes, and goes once the clock is moved on.
TEST(SlaveServerFaultsTest, TheDelayFollowsTheClockGiven)
{
    test::ManualClock clock;
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server = SlaveServer::start(
        slaves(), {.tcpHost = "127.0.0.1", .tcpPort = 0, .delayMs = 400, .clock = &clock}, {},
        failure);
    ASSERT_TRUE(server) << failure.detail;
    const int master = connectTo(server->tcpPort());
    const std::vector<std::uint8_t> request = readRequest(7, 2);
    ASSERT_EQ(::send(master, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    pollfd watched{master, POLLIN, 0};
    EXPECT_EQ(::poll(&watched, 1, 600), 0); // 600 ms of real time: still held
    clock.advance(399ms);
    EXPECT_EQ(::poll(&watched, 1, 200), 0);
    clock.advance(1ms);
    ASSERT_EQ(::poll(&watched, 1, 2000), 1);
    std::uint8_t reply[64];
    EXPECT_EQ(::read(master, reply, sizeof reply), 13);
    EXPECT_EQ(reply[1], 7); // the transaction asked
    ::close(master);
}

TEST(SlaveServerFaultsTest, ACrowdConnectingAtOnceIsServed)
{
    const std::unique_ptr<SlaveServer> server = startTcp(0);
    ASSERT_TRUE(server);
    constexpr int kClients = 500;
    std::vector<int> clients;
    for (int client = 0; client < kClients; ++client)
        clients.push_back(connectTo(server->tcpPort()));
    const std::vector<std::uint8_t> request = readRequest(7, 1);
    for (const int fd : clients)
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
    int answered = 0;
    for (const int fd : clients) {
        pollfd watched{fd, POLLIN, 0};
        std::uint8_t reply[32];
        if (::poll(&watched, 1, 5000) > 0 && ::read(fd, reply, sizeof reply) == 11)
            ++answered;
        ::close(fd);
    }
    EXPECT_EQ(answered, kClients);
}

TEST(SlaveServerFaultsTest, AnRtuLineWithoutSilenceKeepsAtMostOneFrame)
{
    SimulatedSlaves served = slaves();
    std::vector<std::uint8_t> received;
    std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>> replies;
    // Bytes that start no frame the slaves know the length of, and frames with a wrong CRC.
    for (int read = 0; read < 2000; ++read) {
        std::vector<std::uint8_t> bytes(512, static_cast<std::uint8_t>(read % 2 ? 0x55 : 0x01));
        if (read % 3 == 0)
            bytes[1] = 0x03; // a read whose length is known, with a CRC that fails
        received.insert(received.end(), bytes.begin(), bytes.end());
        served.answerRtu(received, false, {}, replies);
        ASSERT_LE(received.size(), kRtuLongestFrame) << read;
    }
    EXPECT_TRUE(replies.empty());
    // After a silence the line is in step again: the next frame is answered.
    served.answerRtu(received, true, {}, replies);
    std::vector<std::uint8_t> frame = modbusframe::rtuFrame(
        1, modbusframe::requestPdu(
               {.unit = 1, .function = modbus::kReadHoldingRegisters, .address = 3, .count = 2}));
    received.insert(received.end(), frame.begin(), frame.end());
    served.answerRtu(received, false, {}, replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].second.address, 3);
}

} // namespace
} // namespace telvan

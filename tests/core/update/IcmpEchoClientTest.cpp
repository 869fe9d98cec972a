/*
 * Exercises SocketIcmpEchoClient, which sends an ICMP echo to a dotted IPv4 address and reports
 * whether it failed and how many bytes came back. The tests skip where the user can open no ICMP
 * socket or make no network namespace. A forked child runs the silent case, so its namespace and
 * kernel setting never reach the test process.
 */
#include "system/IcmpEchoClient.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace telvan {
namespace {

// Tries an unprivileged datagram ICMP socket first, then a raw one, closing the probe socket at
// once. Either kind counts as enough.
bool canOpenIcmpSocket()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

TEST(IcmpEchoClientTest, LoopbackAnswers)
{
    if (!canOpenIcmpSocket())
        GTEST_SKIP() << "this user may open no ICMP socket (neither datagram nor raw)";
    SocketIcmpEchoClient client;
    const EchoOutcome outcome = client.echo("127.0.0.1", "127.0.0.1", kEchoTimeoutMs);
    EXPECT_FALSE(outcome.failed);
    // 8 bytes of ICMP echo header plus the payload the client sends.
    EXPECT_EQ(outcome.receivedBytes, 8 + kEchoDataBytes);
}

TEST(IcmpEchoClientTest, TextsThatAreNoDottedAddressFailWithoutAnEcho)
{
    SocketIcmpEchoClient client;
    // None of these texts is four dotted decimal parts in range, so the client must fail before
    // sending. Each text is passed as both arguments.
    for (const char* address : {"192.168..205", "", "1.2.3", "192.168.2.256", "localhost"})
        EXPECT_TRUE(client.echo(address, address, kEchoTimeoutMs).failed) << address;
}

// In a network namespace of its own with echoes ignored, loopback stays silent.
TEST(IcmpEchoClientTest, SilentLoopbackTimesOut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a network namespace";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Child exit codes: 77 means the namespace could not be set up and the parent skips. Otherwise
    // 0 is the expected timeout with nothing received, 1 means an answer came, and 2 means the
    // send failed.
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0)
            _exit(77);
        if (std::system("ip link set lo up") != 0)
            _exit(77);
        // Inside the new namespace, this setting makes the kernel drop echoes on loopback, so the
        // echo can only time out.
        std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
        SocketIcmpEchoClient client;
        const EchoOutcome outcome = client.echo("127.0.0.1", "127.0.0.1", kEchoTimeoutMs);
        _exit(outcome.failed ? 2 : outcome.receivedBytes == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace could be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an echo was answered; 2: the echo could not be sent";
}

} // namespace
} // namespace telvan

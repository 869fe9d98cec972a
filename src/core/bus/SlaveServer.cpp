/*
 * Runs simulated Modbus slaves on a thread of their own, serving TCP clients or one serial or
 * pseudo-terminal line. start opens the port, picks the clock and launches serve, which loops on
 * poll. Each pass ticks the values once a second, reads bytes and hands them to SimulatedSlaves
 * under the mutex. It reports each request through heard and queues replies in an Outbox, which
 * holds them for the delay and writes them without blocking. The same mutex guards value, called
 * from other threads, and stop (also run by the destructor) joins the thread before any descriptor
 * is closed.
 */
#include "bus/SlaveServer.h"

#include "base/Text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>

namespace telvan {

namespace {

using TimePoint = Clock::TimePoint;
using Replies = std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>>;

// How long the loop sleeps at most, so that a stop is seen at once.
constexpr int kPollMs = 50;

// Turns a baud rate into its termios constant. For example, 19200 gives B19200, while a rate not
// in the table, such as 14400, gives nothing, and configureLine reports that as EINVAL.
std::optional<speed_t> speedOf(std::uint32_t baudRate)
{
    static const std::map<std::uint32_t, speed_t> speeds = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600}};
    const auto found = speeds.find(baudRate);
    return found == speeds.end() ? std::nullopt : std::optional(found->second);
}

// Raw 8-bit bytes with the line's speed, parity and stop bits.
bool configureLine(int fd, const SerialLine& line, bool pseudoTerminal)
{
    termios settings{};
    if (tcgetattr(fd, &settings) == -1)
        return false;
    // Raw mode turns off echo, line editing and byte translation, so Modbus bytes pass unchanged;
    // CLOCAL ignores modem lines and CREAD enables the receiver.
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // Parity and stop bits are cleared first so only what the line asks is set: parity 0 is none,
    // 1 is odd, and any other value is even.
    settings.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (line.parity != 0)
        settings.c_cflag |= PARENB | (line.parity == 1 ? PARODD : 0);
    if (line.stopBits == 2)
        settings.c_cflag |= CSTOPB;
    // With VMIN and VTIME at zero, read returns at once with whatever is there, which suits the
    // poll loop.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // A pseudo-terminal has no speed to set, so the rate is checked and applied only for a real
    // device; an unknown rate fails through errno, like a failing system call.
    if (!pseudoTerminal) {
        const std::optional<speed_t> speed = speedOf(line.baudRate);
        if (!speed) {
            errno = EINVAL;
            return false;
        }
        cfsetispeed(&settings, *speed);
        cfsetospeed(&settings, *speed);
    }
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// What a client may have waiting to go before it is dropped: far more than any master that
// reads its replies leaves unread.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

// "127.0.0.1:40522" or "[::1]:40522".
std::string peerText(const sockaddr_storage& peer)
{
    // Sized for the longer IPv6 text, so it also holds any IPv4 address.
    char host[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET6) {
        const auto& address = reinterpret_cast<const sockaddr_in6&>(peer);
        inet_ntop(AF_INET6, &address.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(address.sin6_port));
    }
    const auto& address = reinterpret_cast<const sockaddr_in&>(peer);
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace

// Replies of one connection or line in the order their requests came, each held until its
// time (the delay), then written without ever waiting for the other side to read.
class SlaveServer::Outbox
{
public:
    // queuedBytes_ counts every byte added until it is written, whether it is still held or partly
    // sent, so the caller can bound a client's backlog.
    void add(std::vector<std::uint8_t> reply, TimePoint due)
    {
        queuedBytes_ += reply.size();
        delayed_.push_back({due, std::move(reply)});
    }
    // Moves the replies whose time has come behind what is being written, and writes what the
    // descriptor takes now; false when the descriptor failed.
    bool flush(int fd, TimePoint now)
    {
        // Only the front is checked, because replies are added in time order with one fixed delay;
        // while the clock moves forward, a later reply is never due sooner.
        while (!delayed_.empty() && delayed_.front().first <= now) {
            sending_.insert(sending_.end(), delayed_.front().second.begin(),
                            delayed_.front().second.end());
            delayed_.pop_front();
        }
        // Writes until the descriptor would block; after a partial write, sent_ marks where the
        // next flush continues.
        while (sent_ < sending_.size()) {
            const ssize_t written = ::write(fd, sending_.data() + sent_, sending_.size() - sent_);
            if (written < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            sent_ += static_cast<std::size_t>(written);
            queuedBytes_ -= static_cast<std::size_t>(written);
        }
        // Cleared only once everything has been written, so the buffer does not keep growing
        // across passes.
        sending_.clear();
        sent_ = 0;
        return true;
    }
    // While true, the serving loops also ask poll for POLLOUT so the rest goes out as soon as the
    // descriptor takes it.
    bool writing() const { return sent_ < sending_.size(); }
    std::size_t queuedBytes() const { return queuedBytes_; }
    // When the next held reply is due, if one is held.
    std::optional<TimePoint> nextDue() const
    {
        return delayed_.empty() ? std::nullopt : std::optional(delayed_.front().first);
    }

private:
    std::deque<std::pair<TimePoint, std::vector<std::uint8_t>>> delayed_;
    std::vector<std::uint8_t> sending_;
    std::size_t sent_ = 0;
    std::size_t queuedBytes_ = 0;
};

namespace {

// How long poll may wait: until the next reply is due, and never past a stop check.
int pollTimeoutMs(std::optional<TimePoint> due, TimePoint now, int limitMs)
{
    if (!due)
        return limitMs;
    // For example, a reply due in 12.3 ms gives 13, one due in 80 ms is capped at a 50 ms limit,
    // and one already past gives 0 so poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, limitMs));
}

} // namespace

SlaveServer::SlaveServer(SimulatedSlaves slaves, SlaveServerSetup setup, Listener listener)
    : slaves_(std::move(slaves)), setup_(std::move(setup)), listener_(std::move(listener))
{}

std::unique_ptr<SlaveServer> SlaveServer::start(SimulatedSlaves slaves, SlaveServerSetup setup,
                                                Listener listener, PortOpenFailure& failure)
{
    // Reset so a successful start leaves no reason behind from an earlier attempt.
    failure = {};
    std::unique_ptr<SlaveServer> server(
        new SlaveServer(std::move(slaves), std::move(setup), std::move(listener)));
    const SlaveServerSetup& how = server->setup_;
    if (how.tcp()) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        // A blank host listens on the loopback address only.
        const std::string host = trim(how.tcpHost).empty() ? "127.0.0.1" : trim(how.tcpHost);
        const std::string service = std::to_string(how.tcpPort);
        // Only the first address found is tried.
        if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
            failure = {PortFailure::HostNotFound, gai_strerror(rc)};
            return nullptr;
        }
        // Non-blocking, so the accept loop ends on EAGAIN instead of stalling the serving thread.
        const int fd =
            ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int yes = 1;
        // Lets a restarted server bind the port again while old connections are still closing.
        if (fd != -1)
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (fd == -1 || ::bind(fd, found->ai_addr, found->ai_addrlen) == -1 ||
            ::listen(fd, SOMAXCONN) == -1) {
            const int error = errno;
            freeaddrinfo(found);
            if (fd != -1)
                ::close(fd);
            failure = {error == EADDRINUSE ? PortFailure::Busy
                       : error == EACCES   ? PortFailure::PermissionDenied
                                           : PortFailure::Other,
                       systemErrorText(error)};
            return nullptr;
        }
        freeaddrinfo(found);
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        // Reads back the port actually bound, which differs from the setup when port 0 let the
        // system pick one.
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        server->port_ =
            ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        server->listenSocket_ = fd;
        server->host_ = host;
    } else if (how.serialPort == kPseudoTerminalPort) {
        char name[256] = {};
        // serialFd_ becomes the side the server reads and writes, and ptyPeer_ the terminal whose
        // path a master opens; both stay open until the server is destroyed.
        if (openpty(&server->serialFd_, &server->ptyPeer_, name, nullptr, nullptr) == -1) {
            failure = {PortFailure::Other, systemErrorText(errno)};
            return nullptr;
        }
        // Raw before a master opens the other end, so that nothing is echoed or held back.
        configureLine(server->ptyPeer_, how.line, true);
        configureLine(server->serialFd_, how.line, true);
        // The descriptors come back blocking, so the server's side is made non-blocking for the
        // poll loop.
        fcntl(server->serialFd_, F_SETFL, fcntl(server->serialFd_, F_GETFL) | O_NONBLOCK);
        server->device_ = name;
    } else {
        // O_NOCTTY keeps the device from becoming the process's controlling terminal, and
        // O_NONBLOCK keeps open from waiting for the line.
        const int fd = ::open(how.serialPort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd == -1) {
            const int error = errno;
            failure = {portFailureOf(error), systemErrorText(error)};
            return nullptr;
        }
        if (!configureLine(fd, how.line, false)) {
            // errno is saved before close, which could change it.
            const int error = errno;
            ::close(fd);
            failure = {portFailureOf(error), systemErrorText(error)};
            return nullptr;
        }
        server->serialFd_ = fd;
        server->device_ = how.serialPort;
    }
    // A single system clock is shared by every server that is given none.
    static SystemClock systemClock;
    server->clock_ = how.clock ? how.clock : &systemClock;
    server->nextTick_ = server->clock_->now() + std::chrono::seconds(1);
    // The thread starts last, after every field it reads has been set; the raw pointer stays valid
    // because the destructor stops the thread before any member goes.
    server->thread_ =
        std::jthread([raw = server.get()](std::stop_token stop) { raw->serve(stop); });
    return server;
}

SlaveServer::~SlaveServer()
{
    // Stopping first means the thread no longer uses the descriptors closed below.
    stop();
    if (listenSocket_ != -1)
        ::close(listenSocket_);
    if (serialFd_ != -1)
        ::close(serialFd_);
    if (ptyPeer_ != -1)
        ::close(ptyPeer_);
}

void SlaveServer::stop()
{
    // The loops sleep at most kPollMs per pass, so the stop is seen quickly. The joinable check
    // makes a second stop, such as the destructor after an explicit stop, do nothing.
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

std::string SlaveServer::where() const
{
    if (!setup_.tcp())
        return device_;
    return ProbeEndpoint{.host = host_, .tcpPort = port_}.text();
}

std::optional<std::uint16_t> SlaveServer::value(int slave, PointTable table, int address) const
{
    const std::lock_guard lock(mutex_);
    return slaves_.value(slave, table, address);
}

void SlaveServer::serve(std::stop_token stop)
{
    if (setup_.tcp())
        serveTcp(stop);
    else
        serveRtu(stop);
}

void SlaveServer::tickEverySecond()
{
    const TimePoint now = clock_->now();
    if (now < nextTick_)
        return;
    // Scheduled from now rather than from the old time, so a late pass gives one tick, not a burst
    // that catches up.
    nextTick_ = now + std::chrono::seconds(1);
    const std::lock_guard lock(mutex_);
    slaves_.tick();
}

void SlaveServer::heard(const ServedRequest& served)
{
    // Dropped clients and unanswered requests are still reported to the listener but are not
    // counted as answered.
    if (!served.clientDropped && served.unanswered == ServedRequest::Unanswered::No)
        ++answered_;
    if (listener_)
        listener_(served);
}

void SlaveServer::serveTcp(std::stop_token stop)
{
    // clients[i] matches fds[i + 1], because fds[0] is always the listening socket.
    struct Client
    {
        int fd = -1;
        std::string peer;
        std::vector<std::uint8_t> received;
        Outbox outbox;
    };
    const auto delay = std::chrono::milliseconds(setup_.delayMs);
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    const auto drop = [](Client& client) {
        ::close(client.fd);
        client.fd = -1;
    };
    while (!stop.stop_requested()) {
        TimePoint now = clock_->now();
        std::optional<TimePoint> due;
        fds.assign(1, {listenSocket_, POLLIN, 0});
        for (const Client& client : clients) {
            fds.push_back({client.fd,
                           static_cast<short>(POLLIN | (client.outbox.writing() ? POLLOUT : 0)),
                           0});
            if (const auto next = client.outbox.nextDue(); next && (!due || *next < *due))
                due = next;
        }
        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs(due, now, kPollMs));
        tickEverySecond();
        // Read again after poll, so a reply's delay runs from when its request was read.
        now = clock_->now();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Every connection waiting, so that a crowd is taken in at once.
            for (;;) {
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                const int fd = ::accept4(listenSocket_, reinterpret_cast<sockaddr*>(&peer), &length,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd == -1)
                    break;
                const int yes = 1;
                // Sends each short reply at once instead of holding it to join later bytes.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                clients.push_back({fd, peerText(peer), {}, {}});
            }
        }
        for (std::size_t index = 1; index < fds.size(); ++index) {
            Client& client = clients[index - 1];
            bool open = true;
            // A hang-up or error also leads to a read, which then returns 0 or fails and closes
            // the client.
            if (fds[index].revents & (POLLIN | POLLHUP | POLLERR)) {
                std::uint8_t bytes[1024];
                const ssize_t count = ::read(client.fd, bytes, sizeof bytes);
                open = count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR));
                if (count > 0) {
                    client.received.insert(client.received.end(), bytes, bytes + count);
                    Replies replies;
                    {
                        const std::lock_guard lock(mutex_);
                        // False means the bytes are not Modbus TCP; replies already cut from
                        // earlier frames are still reported and queued before the client is
                        // dropped.
                        open = slaves_.answerTcp(client.received, replies);
                    }
                    for (auto& [reply, served] : replies) {
                        served.client = client.peer;
                        heard(served);
                        if (!reply.empty())
                            client.outbox.add(std::move(reply), now + delay);
                    }
                }
            }
            // Flushed on every pass, even without events, so held replies leave when due and
            // partial writes go on.
            open = open && client.outbox.flush(client.fd, now);
            if (open && client.outbox.queuedBytes() > kMaxQueuedBytes) {
                // A master that sends and never reads would hold its replies here for ever.
                heard({.client = client.peer, .clientDropped = true});
                open = false;
            }
            if (!open)
                drop(client);
        }
        // Closed clients are removed only after the loop, so indices stay matched to fds during
        // it.
        std::erase_if(clients, [](const Client& client) { return client.fd == -1; });
    }
    // On stop, any replies still queued are lost with their sockets.
    for (const Client& client : clients)
        ::close(client.fd);
}

// Frames are cut by their length where the function tells it, and otherwise by the line's
// silent interval; a frame with a wrong CRC, or for a slave that no rule names, is not answered.
void SlaveServer::serveRtu(std::stop_token stop)
{
    // 3.5 characters of 11 bits: at 9600 baud, 38,500,000 / 9600 gives 4010 µs. Above 19200 baud
    // it is held at 1750 µs; for example, 115200 would give 334. The inner max avoids dividing by
    // zero.
    const auto silence = std::chrono::microseconds(std::max<std::int64_t>(
        1750, 38'500'000 / std::max<std::uint32_t>(setup_.line.baudRate, 1)));
    const auto delay = std::chrono::milliseconds(setup_.delayMs);
    std::vector<std::uint8_t> received;
    Outbox outbox;
    // The silence between frames is the line's own time; the delay follows the clock given.
    auto lastByte = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        pollfd fd = {serialFd_, static_cast<short>(POLLIN | (outbox.writing() ? POLLOUT : 0)), 0};
        TimePoint now = clock_->now();
        // While bytes wait, poll wakes after one silence so the end of the frame is noticed; 4010
        // µs rounds up to 5 ms.
        const int limitMs =
            received.empty()
                ? kPollMs
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(silence).count());
        const int ready = ::poll(&fd, 1, pollTimeoutMs(outbox.nextDue(), now, limitMs));
        tickEverySecond();
        now = clock_->now();
        const auto lineNow = std::chrono::steady_clock::now();
        if (ready > 0 && (fd.revents & POLLIN)) {
            std::uint8_t bytes[512];
            const ssize_t count = ::read(serialFd_, bytes, sizeof bytes);
            if (count > 0) {
                received.insert(received.end(), bytes, bytes + count);
                lastByte = lineNow;
            }
        } else if (ready > 0 && (fd.revents & (POLLHUP | POLLERR))) {
            // The master closed its end of a pseudo-terminal: wait for the next one.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        Replies replies;
        {
            const std::lock_guard lock(mutex_);
            // Called on every pass, even when nothing was read, because a silence alone can end a
            // frame.
            slaves_.answerRtu(received, lineNow - lastByte >= silence, setup_.badCrc, replies);
        }
        for (auto& [reply, served] : replies) {
            heard(served);
            if (!reply.empty())
                outbox.add(std::move(reply), now + delay);
        }
        // A line nobody reads holds at most what the driver takes; the rest waits here, and
        // what a master never came for is forgotten.
        if (!outbox.flush(serialFd_, now) || outbox.queuedBytes() > kMaxQueuedBytes)
            outbox = Outbox();
    }
}

} // namespace telvan

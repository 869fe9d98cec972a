/*
 * Drives one Modbus probe line, serial or TCP. ModbusLink::open creates and connects the libmodbus
 * context. After that, requests are written and replies read directly on the descriptor libmodbus
 * opened, and LineFraming tells where a reply ends and whether it fits. exchange and
 * exchangeFrames run one request under a single deadline and a stop token, through waitFor,
 * sendAll and receiveMore. When a TCP connection is lost, they set a flag so it is made again
 * before the next request. run turns a ProbeRule into a request, takes the values to write from
 * one data area and places the values read into the other, and an optional frame tap sees the
 * bytes of each exchange.
 */
#include "bus/ModbusLink.h"

#include "base/FileIo.h"
#include "bus/LineFraming.h"
#include "model/RuleRecord.h"

#include <modbus.h>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace telvan {

namespace {

using Clock = std::chrono::steady_clock;

// Used when the device's time-out is out of range, and as a Context's starting time-out.
constexpr std::chrono::milliseconds kDefaultTimeout{1000};

// 1 gives odd parity, 2 gives even, and anything else gives none, in the letters modbus_new_rtu
// takes.
char parityLetter(int parity)
{
    switch (parity) {
    case 1:
        return 'O';
    case 2:
        return 'E';
    default:
        return 'N';
    }
}

} // namespace

std::chrono::milliseconds probeTimeout(const CommParameters& parameters)
{
    // The device's time-out, within what a probe may wait.
    const std::uint32_t ms = serialLineOf(parameters).timeoutMs;
    // Zero, or anything above kMaxTimeoutMs, falls back to one second.
    if (ms < 1 || ms > kMaxTimeoutMs)
        return kDefaultTimeout;
    return std::chrono::milliseconds(ms);
}

struct ModbusLink::Context
{
    // Owned by the Context and freed in its destructor.
    modbus_t* modbus = nullptr;
    bool tcp = false;
    // Set by open to RTU or TCP framing; it is never null once open succeeds.
    std::unique_ptr<LineFraming> framing;
    bool connected = false;
    // A connection lost under a request is made again before the next one.
    bool reconnect = false;
    std::chrono::milliseconds timeout{kDefaultTimeout};
    // Incremented before each request, so the first request uses 1, and the count wraps from 65535
    // to 0.
    std::uint16_t transaction = 0;
    // If set, exchange calls it with each request's bytes.
    FrameTap tap;

    // The destructor closes only a connection that was made, and frees the context whether or not
    // it connected, so a failed open leaves nothing open.
    ~Context()
    {
        if (connected)
            modbus_close(modbus);
        if (modbus)
            modbus_free(modbus);
    }
};

ModbusLink::ModbusLink(std::unique_ptr<Context> context) : context_(std::move(context))
{}

ModbusLink::~ModbusLink() = default;

std::unique_ptr<ModbusLink> ModbusLink::open(const ProbeEndpoint& endpoint,
                                             const CommParameters& parameters,
                                             PortOpenFailure& failure)
{
    // The line exactly as the device would run it.
    return open(endpoint, serialLineOf(parameters), probeTimeout(parameters), failure);
}

std::unique_ptr<ModbusLink> ModbusLink::open(const ProbeEndpoint& endpoint, const SerialLine& line,
                                             std::chrono::milliseconds replyTimeout,
                                             PortOpenFailure& failure)
{
    // failure is reset first, so a successful open leaves it empty.
    failure = {};
    auto context = std::make_unique<Context>();
    context->tcp = endpoint.tcp();
    if (context->tcp) {
        // Resolved here first, so that a name nobody knows is told apart from a refused connection.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(endpoint.tcpPort);
        if (const int rc = getaddrinfo(endpoint.host.c_str(), service.c_str(), &hints, &found);
            rc != 0) {
            failure = {PortFailure::HostNotFound, gai_strerror(rc)};
            return nullptr;
        }
        // The lookup result is only used to tell a name failure apart; libmodbus resolves the name
        // again when it connects.
        freeaddrinfo(found);
        context->modbus = modbus_new_tcp_pi(endpoint.host.c_str(), service.c_str());
    } else {
        // If portLockHolder names a process, the port is reported busy with that process id,
        // before anything opens the port.
        if (const std::optional<long> pid = portLockHolder(endpoint.serialPort)) {
            failure = {PortFailure::Busy, "locked by process " + std::to_string(*pid)};
            return nullptr;
        }
        // The line uses 8 data bits, with parity and stop bits as the line gives them.
        context->modbus =
            modbus_new_rtu(endpoint.serialPort.c_str(), static_cast<int>(line.baudRate),
                           parityLetter(line.parity), 8, line.stopBits);
    }
    if (!context->modbus) {
        failure = {PortFailure::Other, systemErrorText(errno)};
        return nullptr;
    }
    context->timeout = replyTimeout;
    // The line's silent interval: 3.5 characters of 11 bits, at least 1.75 ms.
    context->framing =
        context->tcp ? tcpFraming()
                     : rtuFraming(std::max(std::chrono::microseconds(1750),
                                           std::chrono::microseconds(38'500'000 / line.baudRate)));
    const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(context->timeout);
    // libmodbus takes the seconds and microseconds apart: 1500 ms becomes 1 s and 500000 µs.
    modbus_set_response_timeout(context->modbus,
                                static_cast<std::uint32_t>(timeout.count() / 1000000),
                                static_cast<std::uint32_t>(timeout.count() % 1000000));
    // errno is cleared so that a failure that sets no errno is reported as EIO below.
    errno = 0;
    if (modbus_connect(context->modbus) == -1) {
        const int error = errno;
        // libmodbus leaves a connection that the time-out cut short "in progress".
        if (context->tcp && (error == EINPROGRESS || error == ETIMEDOUT || error == EALREADY))
            failure = {PortFailure::TimedOut, {}};
        else
            failure = {context->tcp ? PortFailure::Other : portFailureOf(error),
                       systemErrorText(error ? error : EIO)};
        return nullptr;
    }
    context->connected = true;
    if (!context->tcp) {
        // Another program that holds the port (a second probe, a terminal program that locks
        // it) would mix its bytes with ours; and nobody else opens it while the probe runs.
        const int fd = modbus_get_socket(context->modbus);
        if (flock(fd, LOCK_EX | LOCK_NB) == -1) {
            const int error = errno;
            failure = {error == EWOULDBLOCK ? PortFailure::Busy : PortFailure::Other,
                       systemErrorText(error)};
            return nullptr;
        }
        // TIOCEXCL makes the tty refuse further opens while it stays open here.
        ioctl(fd, TIOCEXCL);
    }
    return std::unique_ptr<ModbusLink>(new ModbusLink(std::move(context)));
}

namespace {

// The outcomes shared by the waiting, sending and receiving helpers; Ready means go on.
enum class Wait { Ready, TimedOut, Stopped, Failed, Closed };

// Waits for the descriptor until `deadline`, looking at the stop request every 100 ms.
Wait waitFor(int fd, short events, Clock::time_point deadline, const std::stop_token& stop)
{
    for (;;) {
        if (stop.stop_requested())
            return Wait::Stopped;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd watched{fd, events, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count() + 1, 100)));
        // An interrupted poll is retried; any other poll failure leaves errno for the caller.
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready > 0 && (watched.revents & (POLLERR | POLLNVAL))) {
            // The descriptor's own error, not whatever an earlier call left in errno.
            int error = 0;
            socklen_t length = sizeof error;
            // On a descriptor that is not a socket, getsockopt fails, so serial errors come out as
            // EIO, or as EBADF for an invalid descriptor.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == -1 || error == 0)
                error = (watched.revents & POLLNVAL) ? EBADF : EIO;
            errno = error;
            return Wait::Failed;
        }
        if (ready > 0)
            return Wait::Ready;
    }
}

// Sends every byte of `frame` before the deadline.
Wait sendAll(int fd, std::span<const std::uint8_t> frame, Clock::time_point deadline,
             const std::stop_token& stop)
{
    for (std::size_t sent = 0; sent < frame.size();) {
        const ssize_t count = ::write(fd, frame.data() + sent, frame.size() - sent);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        // Partial writes advance the offset. A full buffer or an interrupt waits for room until
        // the deadline.
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Wait::Failed;
        if (const Wait wait = waitFor(fd, POLLOUT, deadline, stop); wait != Wait::Ready)
            return wait;
    }
    return Wait::Ready;
}

// Adds what has arrived to `received`, waiting until the deadline for at least one byte.
Wait receiveMore(int fd, std::vector<std::uint8_t>& received, Clock::time_point deadline,
                 const std::stop_token& stop)
{
    if (const Wait wait = waitFor(fd, POLLIN, deadline, stop); wait != Wait::Ready)
        return wait;
    std::uint8_t buffer[512];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // A read of zero bytes means the peer has closed the connection.
    if (count == 0)
        return Wait::Closed;
    // EAGAIN or EINTR report Ready with nothing added, so the caller's loop asks findReply again
    // and then reads on.
    if (count < 0)
        return errno == EAGAIN || errno == EINTR ? Wait::Ready : Wait::Failed;
    received.insert(received.end(), buffer, buffer + count);
    return Wait::Ready;
}

// Discards whatever is waiting to be read, without waiting.
void discardPending(int fd)
{
    std::uint8_t buffer[512];
    pollfd watched{fd, POLLIN, 0};
    // Stops as soon as nothing is readable right away, or a read fails or returns nothing.
    while (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) &&
           ::read(fd, buffer, sizeof buffer) > 0)
        ;
}

modbusframe::Request requestOf(const ProbeRule& rule, const std::vector<std::uint16_t>& registers,
                               const std::vector<std::uint8_t>& bits)
{
    // The rule's slave, address and count are narrowed to the request's 8-bit and 16-bit fields.
    return {.unit = static_cast<std::uint8_t>(rule.slave),
            .function = rule.function,
            .address = static_cast<std::uint16_t>(rule.address),
            .count = static_cast<std::uint16_t>(rule.count),
            .registers = registers,
            .bits = bits};
}

} // namespace

void ModbusLink::setFrameTap(FrameTap tap)
{
    context_->tap = std::move(tap);
}

ModbusLink::Exchanged ModbusLink::exchange(const modbusframe::Request& request,
                                           std::stop_token stop)
{
    // The frames are gathered here so the tap gets exactly what went out and what came back.
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
    Exchanged outcome = exchangeFrames(request, stop, sent, received);
    // A request that found no line is logged too, as not sent.
    if (context_->tap && (!sent.empty() || outcome.status == ProbeStatus::PortError))
        context_->tap({request, sent, received, outcome});
    return outcome;
}

ModbusLink::Exchanged ModbusLink::exchangeFrames(const modbusframe::Request& request,
                                                 std::stop_token stop,
                                                 std::vector<std::uint8_t>& sentFrame,
                                                 std::vector<std::uint8_t>& received)
{
    Exchanged outcome;
    Context& link = *context_;
    // This flag is set after a lost connection on a framing that reconnects. The old connection is
    // closed and a new one made before anything is sent.
    if (link.reconnect) {
        modbus_close(link.modbus);
        errno = 0;
        if (modbus_connect(link.modbus) == -1) {
            const int error = errno;
            outcome.status = ProbeStatus::PortError;
            // A connection the time-out cut short is left "in progress".
            const bool cutShort = error == EINPROGRESS || error == ETIMEDOUT || error == EALREADY;
            // A connect that the time-out cut short is reported as ETIMEDOUT, and a missing errno
            // as EIO.
            outcome.detail = systemErrorText(cutShort ? ETIMEDOUT : error ? error : EIO);
            return outcome;
        }
        link.reconnect = false;
    }
    const LineFraming& framing = *link.framing;
    const int fd = modbus_get_socket(link.modbus);
    const std::uint16_t transaction = ++link.transaction;
    const std::vector<std::uint8_t> frame = framing.frame(request, transaction);
    // Whatever came late for an earlier request must not be taken as this one's answer.
    framing.dropLateBytes(fd);
    // For RTU, the driver's input was flushed first; for both framings, anything still readable is
    // read away.
    discardPending(fd);

    const Clock::time_point start = Clock::now();
    // One deadline bounds both the sending and the whole reply.
    const Clock::time_point deadline = start + link.timeout;
    // Maps a failed wait to the outcome. A stop becomes NotRun, and a time-out records how many
    // reply bytes came. A closed or failed descriptor is a port error, and it asks for a reconnect
    // when the framing does.
    const auto finish = [&](Wait wait, std::size_t receivedBytes) {
        switch (wait) {
        case Wait::Stopped:
            outcome.status = ProbeStatus::NotRun;
            outcome.fault = Problem{.message = Msg::WaitStopped};
            break;
        case Wait::TimedOut:
            outcome.status = ProbeStatus::TimedOut;
            if (receivedBytes > 0)
                outcome.fault = Problem{.message = Msg::ReplyIncomplete,
                                        .value = std::to_string(receivedBytes)};
            framing.afterTimeOut(fd);
            break;
        case Wait::Closed:
            outcome.status = ProbeStatus::PortError;
            outcome.fault = Problem{.message = Msg::ConnectionClosed};
            link.reconnect = framing.reconnects();
            break;
        default: {
            // errno here was left by the failed write, read or poll, or set by waitFor from the
            // socket's error. ECONNRESET, EPIPE and ECONNABORTED are read as a closed connection.
            const int error = errno ? errno : EIO;
            outcome.status = ProbeStatus::PortError;
            if (error == ECONNRESET || error == EPIPE || error == ECONNABORTED)
                outcome.fault = Problem{.message = Msg::ConnectionClosed};
            else
                outcome.detail = systemErrorText(error);
            link.reconnect = framing.reconnects();
            break;
        }
        }
    };
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    };

    // A failed send leaves sentFrame empty, so exchange taps it only when it is a port error.
    if (const Wait sent = sendAll(fd, frame, deadline, stop); sent != Wait::Ready) {
        finish(sent, 0);
        outcome.roundTripUs = elapsed();
        return outcome;
    }
    sentFrame = frame;
    modbusframe::Reply reply;
    for (;;) {
        // For TCP, findReply may drop stale frames from the front of received before it tells a
        // length.
        LineFraming::Found found = framing.findReply(request, transaction, received);
        if (found.bad) {
            reply = std::move(*found.bad);
            break;
        }
        if (found.length > 0) {
            // check sees only the reply's own bytes; received is then cut to them, dropping
            // anything that followed.
            reply = framing.check(request, std::span(received.data(), found.length));
            received.resize(found.length);
            break;
        }
        // Each pass adds at least one byte or ends on the shared deadline. For example, if the
        // time-out runs out while the reply is still two bytes short, the result is TimedOut with
        // ReplyIncomplete and the count of bytes received.
        if (const Wait wait = receiveMore(fd, received, deadline, stop); wait != Wait::Ready) {
            finish(wait, received.size());
            outcome.roundTripUs = elapsed();
            return outcome;
        }
    }
    outcome.roundTripUs = elapsed();
    switch (reply.kind) {
    case modbusframe::Reply::Kind::Answer:
        outcome.status = ProbeStatus::Answered;
        break;
    case modbusframe::Reply::Kind::Exception:
        outcome.status = ProbeStatus::Exception;
        break;
    case modbusframe::Reply::Kind::Bad:
        outcome.status = ProbeStatus::BadReply;
        outcome.fault = reply.fault;
        // The rest of a bad reply must not reach the next rule.
        framing.afterBadReply(fd);
        // After the framing's wait, whatever has come is read away.
        discardPending(fd);
        break;
    }
    outcome.reply = std::move(reply);
    return outcome;
}

RuleOutcome ModbusLink::run(const ProbeRule& rule, DataBytes& readArea, const DataBytes& writeArea,
                            std::stop_token stop)
{
    RuleOutcome outcome;
    // An invalid rule is reported without touching the line.
    if (!rule.valid) {
        outcome.status = ProbeStatus::RuleInvalid;
        return outcome;
    }
    std::vector<std::uint16_t> registers;
    std::vector<std::uint8_t> bits;
    // A write takes its values from writeArea at the rule's place; a read sends none.
    if (rule.write()) {
        if (rule.bits())
            bits = bitsAt(rule, writeArea);
        else
            registers = registersAt(rule, writeArea);
    }
    Exchanged exchanged = exchange(requestOf(rule, registers, bits), stop);
    outcome.status = exchanged.status;
    outcome.fault = std::move(exchanged.fault);
    outcome.detail = std::move(exchanged.detail);
    outcome.roundTripUs = exchanged.roundTripUs;
    outcome.exception = exchanged.reply.exception;
    // Only an answered read places values in readArea.
    if (outcome.status == ProbeStatus::Answered && !rule.write()) {
        registers = std::move(exchanged.reply.registers);
        bits = std::move(exchanged.reply.bits);
        if (rule.bits())
            placeBits(rule, bits, readArea);
        else
            placeRegisters(rule, registers, readArea);
    }
    // Values are given for every answer and for every write, answered or not. For a write they are
    // what was sent, and bits become 0 or 1.
    if (outcome.status == ProbeStatus::Answered || rule.write())
        outcome.values =
            rule.bits() ? std::vector<std::uint16_t>(bits.begin(), bits.end()) : registers;
    return outcome;
}

} // namespace telvan

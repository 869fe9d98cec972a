#include "bus/ModbusProbe.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "image/RuleRecord.h"

#include <modbus.h>
#include <netdb.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace telvan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultTimeout{1000};

PortFailure failureOfErrno(int error)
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

// The process that holds a UUCP lock file on the port (the convention of terminal programs and
// modem managers), when it still runs.
std::optional<long> lockingProcess(const std::string& port)
{
    const std::string name = std::filesystem::path(port).filename().string();
    for (const char* folder : {"/run/lock/", "/var/lock/"}) {
        std::ifstream file(std::string(folder) + "LCK.." + name);
        long pid = 0;
        if (file >> pid && pid > 0 && pid != getpid() &&
            (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            return pid;
    }
    return std::nullopt;
}

RuleOutcome failedOutcome(int error)
{
    RuleOutcome outcome;
    if (error == ETIMEDOUT) {
        outcome.status = ProbeStatus::TimedOut;
    } else if (error > MODBUS_ENOBASE && error <= EMBXGTAR) {
        outcome.status = ProbeStatus::Exception;
        outcome.exception = error - MODBUS_ENOBASE;
    } else if (error == EMBBADCRC || error == EMBBADDATA || error == EMBBADEXC ||
               error == EMBUNKEXC || error == EMBMDATA || error == EMBBADSLAVE) {
        outcome.status = ProbeStatus::BadReply;
        outcome.detail = modbus_strerror(error);
    } else {
        outcome.status = ProbeStatus::PortError;
        outcome.detail = systemErrorText(error);
    }
    return outcome;
}

} // namespace

std::string ProbeEndpoint::text() const
{
    if (!tcp())
        return serialPort;
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(tcpPort);
}

std::optional<ProbeEndpoint> tcpEndpoint(const std::string& text)
{
    ProbeEndpoint endpoint;
    std::string port;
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
        endpoint.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    } else {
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

std::chrono::milliseconds probeTimeout(const CommParameters& parameters)
{
    const std::optional<std::int32_t> ms = parseInteger(trimView(parameters.timeout));
    if (!ms || *ms < 1 || *ms > 100000)
        return kDefaultTimeout;
    return std::chrono::milliseconds(*ms);
}

struct ModbusLink::Context
{
    modbus_t* modbus = nullptr;
    bool tcp = false;
    bool connected = false;
    // A connection lost under a request is made again before the next one.
    bool reconnect = false;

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
        freeaddrinfo(found);
        context->modbus = modbus_new_tcp_pi(endpoint.host.c_str(), service.c_str());
    } else {
        if (const std::optional<long> pid = lockingProcess(endpoint.serialPort)) {
            failure = {PortFailure::Busy, "locked by process " + std::to_string(*pid)};
            return nullptr;
        }
        // An index outside the list is sent to the device as its fallback rate.
        const auto baud = static_cast<std::size_t>(parameters.baudRate);
        const std::uint32_t rate = baud < kBaudRates.size() ? kBaudRates[baud] : kFallbackBaudRate;
        context->modbus =
            modbus_new_rtu(endpoint.serialPort.c_str(), static_cast<int>(rate),
                           parityLetter(parameters.parity), 8, parameters.stopBits == 1 ? 2 : 1);
    }
    if (!context->modbus) {
        failure = {PortFailure::Other, systemErrorText(errno)};
        return nullptr;
    }
    const auto timeout =
        std::chrono::duration_cast<std::chrono::microseconds>(probeTimeout(parameters));
    modbus_set_response_timeout(context->modbus,
                                static_cast<std::uint32_t>(timeout.count() / 1000000),
                                static_cast<std::uint32_t>(timeout.count() % 1000000));
    errno = 0;
    if (modbus_connect(context->modbus) == -1) {
        const int error = errno;
        failure = {context->tcp ? PortFailure::Other : failureOfErrno(error),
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
        ioctl(fd, TIOCEXCL);
    }
    return std::unique_ptr<ModbusLink>(new ModbusLink(std::move(context)));
}

RuleOutcome ModbusLink::run(const ProbeRule& rule, DataBytes& readArea, const DataBytes& writeArea)
{
    RuleOutcome outcome;
    if (!rule.valid) {
        outcome.status = ProbeStatus::RuleInvalid;
        return outcome;
    }
    modbus_t* modbus = context_->modbus;
    if (context_->reconnect) {
        modbus_close(modbus);
        if (modbus_connect(modbus) == -1) {
            outcome.status = ProbeStatus::PortError;
            outcome.detail = systemErrorText(errno);
            return outcome;
        }
        context_->reconnect = false;
    }
    modbus_set_slave(modbus, rule.slave);

    std::vector<std::uint16_t> registers;
    std::vector<std::uint8_t> bits;
    if (rule.write()) {
        if (rule.bits())
            bits = bitsAt(rule, writeArea);
        else
            registers = registersAt(rule, writeArea);
    } else if (rule.bits()) {
        bits.resize(static_cast<std::size_t>(rule.count));
    } else {
        registers.resize(static_cast<std::size_t>(rule.count));
    }

    const Clock::time_point start = Clock::now();
    int rc = -1;
    switch (rule.function) {
    case modbus::kReadCoils:
        rc = modbus_read_bits(modbus, rule.address, rule.count, bits.data());
        break;
    case modbus::kReadDiscreteInputs:
        rc = modbus_read_input_bits(modbus, rule.address, rule.count, bits.data());
        break;
    case modbus::kReadHoldingRegisters:
        rc = modbus_read_registers(modbus, rule.address, rule.count, registers.data());
        break;
    case modbus::kReadInputRegisters:
        rc = modbus_read_input_registers(modbus, rule.address, rule.count, registers.data());
        break;
    case modbus::kWriteSingleCoil:
        rc = modbus_write_bit(modbus, rule.address, bits.front() ? 1 : 0);
        break;
    case modbus::kWriteSingleRegister:
        rc = modbus_write_register(modbus, rule.address, registers.front());
        break;
    case modbus::kWriteMultipleCoils:
        rc = modbus_write_bits(modbus, rule.address, rule.count, bits.data());
        break;
    case modbus::kWriteMultipleRegisters:
        rc = modbus_write_registers(modbus, rule.address, rule.count, registers.data());
        break;
    default:
        errno = EINVAL;
        break;
    }
    const int error = errno;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);

    if (rc == -1) {
        outcome = failedOutcome(error);
        // Whatever arrives late must not be taken as the next rule's answer.
        modbus_flush(modbus);
        context_->reconnect = context_->tcp && outcome.status == ProbeStatus::PortError;
    } else {
        outcome.status = ProbeStatus::Answered;
        if (!rule.write()) {
            if (rule.bits())
                placeBits(rule, bits, readArea);
            else
                placeRegisters(rule, registers, readArea);
        }
    }
    outcome.roundTripUs = elapsed.count();
    if (outcome.status == ProbeStatus::Answered || rule.write())
        outcome.values =
            rule.bits() ? std::vector<std::uint16_t>(bits.begin(), bits.end()) : registers;
    return outcome;
}

ProbePass runProbe(ModbusLink& link, const std::vector<ProbeRule>& rules,
                   const ProbeOptions& options, std::stop_token stop, const ProbeProgress& progress)
{
    ProbePass pass;
    pass.outcomes.resize(rules.size());
    const Clock::time_point start = Clock::now();
    for (std::size_t index = 0; index < rules.size(); ++index) {
        if (stop.stop_requested()) {
            pass.stopped = true;
            break;
        }
        const ProbeRule& rule = rules[index];
        RuleOutcome& outcome = pass.outcomes[index];
        if (rule.write() && !options.sendWrites && rule.valid) {
            outcome.status = ProbeStatus::NotSent;
            outcome.values = valuesAt(rule, options.writeArea);
        } else {
            outcome = link.run(rule, pass.readArea, options.writeArea);
        }
        switch (outcome.status) {
        case ProbeStatus::Answered:
            ++pass.answered;
            if (!rule.write()) {
                const auto [first, last] = ruleBytes(rule);
                for (int byte = first; byte <= last; ++byte)
                    pass.readFilled.set(static_cast<std::size_t>(byte));
            }
            break;
        case ProbeStatus::TimedOut:
            ++pass.timedOut;
            break;
        case ProbeStatus::NotSent:
            ++pass.notSent;
            break;
        default:
            ++pass.failed;
            break;
        }
        if (progress)
            progress(index, outcome);
    }
    pass.passUs =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return pass;
}

} // namespace telvan

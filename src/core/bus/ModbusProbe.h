#pragma once
// Runs the rules of one access table once each against the real slaves, as the converter's
// Modbus master would, over a serial line (RTU) or Modbus TCP, with libmodbus.
#include "bus/ModbusFrames.h"
#include "bus/ProbeRules.h"
#include "editors/ParGenFile.h"

#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace telvan {

// Where the slaves are: a serial device, or a Modbus TCP host (a gateway to the serial line).
struct ProbeEndpoint
{
    std::string serialPort = {};
    std::string host = {};
    int tcpPort = 502;

    bool tcp() const { return !host.empty(); }
    // "/dev/ttyUSB0" or "192.168.0.9:502".
    std::string text() const;
};

// "HOST" or "HOST:PORT" (an IPv6 address in brackets when it has a port); nothing when the
// port is not a number from 1 to 65535.
std::optional<ProbeEndpoint> tcpEndpoint(const std::string& text);

enum class PortFailure {
    None,
    Missing,
    Busy,
    PermissionDenied,
    NotSerial,
    HostNotFound,
    TimedOut, // no connection within the time-out
    Other
};

// What an errno from opening a serial port means for the user.
PortFailure portFailureOf(int error);

struct PortOpenFailure
{
    PortFailure kind = PortFailure::None;
    // The system's words, for the kinds that need them.
    std::string detail;
};

enum class ProbeStatus {
    Answered,
    TimedOut,
    Exception,  // the slave answered with a Modbus exception
    BadReply,   // CRC, framing or a reply that does not fit the request
    PortError,  // the port or the connection failed under the request
    NotSent,    // a write rule, with writes not asked for
    NotRun,     // the probe was stopped before the rule
    RuleInvalid // a field of the rule cannot make a request
};

struct RuleOutcome
{
    ProbeStatus status = ProbeStatus::NotRun;
    int exception = 0; // the exception code, for ProbeStatus::Exception
    // What went wrong: in this program's words, or the system's.
    std::optional<Problem> fault;
    std::string detail;
    std::int64_t roundTripUs = 0;
    // What was read or sent (or would be sent): registers, or bits as 0 and 1.
    std::vector<std::uint16_t> values;
};

// The reply time-out the probe waits for each answer: the project's time-out, or its default
// of 1000 ms when it is not a number from 1 to 100000.
std::chrono::milliseconds probeTimeout(const CommParameters& parameters);

// One open port or connection; closing it releases the port.
// What a run sends its rules through: the Modbus line, or a stand-in where a test keeps time.
class RuleLine
{
public:
    virtual ~RuleLine() = default;
    // Sends one rule's request and waits for its reply: a read rule places what it read into
    // `readArea`, a write rule sends its values from `writeArea`.
    virtual RuleOutcome run(const ProbeRule& rule, DataBytes& readArea, const DataBytes& writeArea,
                            std::stop_token stop = {}) = 0;
};

class ModbusLink : public RuleLine
{
public:
    ~ModbusLink() override;
    ModbusLink(const ModbusLink&) = delete;
    ModbusLink& operator=(const ModbusLink&) = delete;

    // A serial port with the baud rate, parity and stop bits of `parameters` (8 data bits), or a
    // TCP connection; their time-out as the reply time-out. Nothing, and why, when it fails.
    static std::unique_ptr<ModbusLink>
    open(const ProbeEndpoint& endpoint, const CommParameters& parameters, PortOpenFailure& failure);
    // The same with a line and a reply time-out of the caller's choosing (the bus scan's).
    static std::unique_ptr<ModbusLink> open(const ProbeEndpoint& endpoint, const SerialLine& line,
                                            std::chrono::milliseconds replyTimeout,
                                            PortOpenFailure& failure);

    // One request and its reply, as `run` sends a rule's: Answered, Exception (the code in the
    // reply), BadReply, TimedOut, PortError, or NotRun after a stop.
    struct Exchanged
    {
        ProbeStatus status = ProbeStatus::NotRun;
        modbusframe::Reply reply;
        std::optional<Problem> fault;
        std::string detail;
        std::int64_t roundTripUs = 0;
    };
    Exchanged exchange(const modbusframe::Request& request, std::stop_token stop = {});

    // Each request that went on the line, with its frame, the bytes that came back for it (the
    // reply, a part of it, or none) and how it ended; called on the thread that sends.
    struct TappedExchange
    {
        const modbusframe::Request& request;
        std::span<const std::uint8_t> sent;
        std::span<const std::uint8_t> received;
        const Exchanged& outcome;
    };
    using FrameTap = std::function<void(const TappedExchange& exchange)>;
    void setFrameTap(FrameTap tap);

    // Sends one rule's request and waits for its reply, the whole reply within the time-out; a
    // stop request ends the wait within 100 ms (the rule is then NotRun). Each reply is checked
    // against its request (slave or unit, function, byte count, the echo of a write); on a serial
    // line a late or bad reply is let pass and flushed before the next request. A read rule
    // places what it read into `readArea`; a write rule sends its values from `writeArea`.
    RuleOutcome run(const ProbeRule& rule, DataBytes& readArea, const DataBytes& writeArea,
                    std::stop_token stop = {}) override;

private:
    struct Context;
    explicit ModbusLink(std::unique_ptr<Context> context);
    Exchanged exchangeFrames(const modbusframe::Request& request, std::stop_token stop,
                             std::vector<std::uint8_t>& sentFrame,
                             std::vector<std::uint8_t>& received);
    std::unique_ptr<Context> context_;
};

struct ProbeOptions
{
    bool sendWrites = false;
    // What write rules send, taken at their Position.
    DataBytes writeArea{};
};

struct ProbePass
{
    // One outcome per rule, in the order of the rules.
    std::vector<RuleOutcome> outcomes;
    // The read area as the read rules filled it; bytes no rule read are zero.
    DataBytes readArea{};
    // The bytes of the read area that answered rules filled.
    std::bitset<kDataAreaBytes> readFilled;
    std::int64_t passUs = 0;
    // Not sent counts write rules held back and, after a stop, every rule not reached.
    int answered = 0, timedOut = 0, failed = 0, notSent = 0;
    bool stopped = false;
    // The index in the rules of the last rule that went on the line; -1 for none.
    int lastSent = -1;
};

// Called after each rule with its index in `rules` and its outcome.
using ProbeProgress = std::function<void(std::size_t index, const RuleOutcome& outcome)>;

// Every rule once, in order; a failing rule does not end the pass. A stop request ends it
// before the next rule: the rules not reached are NotRun.
ProbePass runProbe(ModbusLink& link, const std::vector<ProbeRule>& rules,
                   const ProbeOptions& options, std::stop_token stop,
                   const ProbeProgress& progress = {});

} // namespace telvan

#pragma once
// One Modbus line, opened on a serial port (RTU) or a TCP connection: a request and its reply at
// a time, each reply checked against its request and bounded by the time-out.
#include "bus/LineEndpoint.h"
#include "bus/ModbusFrames.h"
#include "bus/ProbeRules.h"
#include "files/ParGenFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace telvan {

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

// One open port or connection; closing it releases the port.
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

} // namespace telvan

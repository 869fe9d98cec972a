#pragma once
// How requests and replies travel on each kind of line, so that the pass itself is written once:
// Modbus RTU on a serial port (the unit and a CRC around the PDU, a reply's length told by its
// function, a silent interval that ends a frame) and Modbus TCP (an MBAP header whose transaction
// matches a reply to its request, a connection that can be made again).
#include "bus/ModbusFrames.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace telvan {

class LineFraming
{
public:
    virtual ~LineFraming() = default;

    virtual std::vector<std::uint8_t> frame(const modbusframe::Request& request,
                                            std::uint16_t transaction) const = 0;

    // What `received` holds of the reply to `request`: the length of the whole reply at its
    // front (0 while more must come), or a reply already known to be bad. Replies to earlier
    // requests are dropped from the front.
    struct Found
    {
        std::size_t length = 0;
        std::optional<modbusframe::Reply> bad = {};
    };
    virtual Found findReply(const modbusframe::Request& request, std::uint16_t transaction,
                            std::vector<std::uint8_t>& received) const = 0;
    // The reply in `whole`, one whole frame, checked against `request`.
    virtual modbusframe::Reply check(const modbusframe::Request& request,
                                     std::span<const std::uint8_t> whole) const = 0;

    // Before a request: what came late for an earlier one is dropped from the line.
    virtual void dropLateBytes(int fd) const = 0;
    // After a time-out, and after a bad reply: the rest of a late or bad reply is let end, so
    // that it does not reach the next request.
    virtual void afterTimeOut(int fd) const = 0;
    virtual void afterBadReply(int fd) const = 0;
    // Whether a connection lost under a request is made again before the next one.
    virtual bool reconnects() const = 0;
};

// `silentInterval`: the line's 3.5 characters.
std::unique_ptr<LineFraming> rtuFraming(std::chrono::microseconds silentInterval);
std::unique_ptr<LineFraming> tcpFraming();

} // namespace telvan

#pragma once
// Modbus requests and replies as bytes: the PDU of a request, its RTU and TCP frames, and the
// check of a reply against the request it answers. The probe writes and reads these itself so
// that the whole reply is bounded by the time-out and every reply is matched to its request.
#include "lang/Problem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan::modbusframe {

// Asks a slave who it is; the bus scan's harmless first question.
inline constexpr std::uint8_t kReportServerId = 17;
inline constexpr std::uint8_t kExceptionBit = 0x80;

struct Request
{
    std::uint8_t unit = 1;
    std::uint8_t function = 0;
    std::uint16_t address = 0;
    std::uint16_t count = 0;
    // What a write sends: registers, or bits as 0 and 1.
    std::vector<std::uint16_t> registers = {};
    std::vector<std::uint8_t> bits = {};
};

std::vector<std::uint8_t> requestPdu(const Request& request);

// The Modbus CRC-16 of `bytes` (polynomial 0xA001, start 0xFFFF).
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

// Unit, PDU and the CRC low byte first.
std::vector<std::uint8_t> rtuFrame(std::uint8_t unit, std::span<const std::uint8_t> pdu);
// The MBAP header (transaction, protocol 0, length, unit) and the PDU.
std::vector<std::uint8_t> tcpFrame(std::uint16_t transaction, std::uint8_t unit,
                                   std::span<const std::uint8_t> pdu);
inline constexpr std::size_t kTcpHeaderBytes = 7;

// How many bytes the RTU reply that begins with `received` takes, from its function code (and
// its byte count); 0 while too few bytes have come to tell, kUnknownLength for a function code
// no reply has.
std::size_t rtuReplyLength(std::span<const std::uint8_t> received);
inline constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);

// The same for an RTU request, as a slave cuts the frames on its line: 0 while too few bytes have
// come to tell, kUnknownLength for a function code whose length a slave cannot tell.
std::size_t rtuRequestLength(std::span<const std::uint8_t> received);

struct Reply
{
    enum class Kind { Answer, Exception, Bad };
    Kind kind = Kind::Bad;
    int exception = 0;
    // For a bad reply: what does not fit the request.
    std::optional<Problem> fault = {};
    // What a read returned: registers, or bits as 0 and 1.
    std::vector<std::uint16_t> registers = {};
    std::vector<std::uint8_t> bits = {};
    // What a report server ID answered: the server's bytes, its run indicator last.
    std::vector<std::uint8_t> data = {};
};

// Checks the PDU of a reply against `request`: the function, the byte count, the echo of a
// write, and takes the values read.
Reply checkReplyPdu(const Request& request, std::span<const std::uint8_t> pdu);

// Checks a whole RTU reply frame: the CRC and the unit, then the PDU.
Reply checkRtuReply(const Request& request, std::span<const std::uint8_t> frame);

} // namespace telvan::modbusframe

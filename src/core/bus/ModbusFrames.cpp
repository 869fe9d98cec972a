/*
 * Turns a Request into bytes and checks the bytes that come back. requestPdu builds the function's
 * PDU, which rtuFrame wraps in unit and CRC and tcpFrame wraps in an MBAP header. rtuReplyLength
 * and rtuRequestLength tell from a frame's first bytes how long it is, so a reader knows when a
 * frame is whole. checkRtuReply checks CRC and unit and hands the PDU to checkReplyPdu, which the
 * TCP side calls directly after its own header checks. checkReplyPdu rebuilds the request PDU to
 * compare a write's echo.
 */
#include "bus/ModbusFrames.h"

#include "base/BigEndian.h"
#include "model/RuleRecord.h"

#include <algorithm>

namespace telvan::modbusframe {

namespace {

using namespace telvan::modbus;

bool readsBits(std::uint8_t function)
{
    return function == kReadCoils || function == kReadDiscreteInputs;
}

// Every function code from kReadCoils through kReadInputRegisters counts as a read.
bool reads(std::uint8_t function)
{
    return function >= kReadCoils && function <= kReadInputRegisters;
}

Reply bad(Msg message, std::string value = {})
{
    return {
        Reply::Kind::Bad, 0, Problem{.message = message, .value = std::move(value)}, {}, {}, {}};
}

} // namespace

std::vector<std::uint8_t> requestPdu(const Request& request)
{
    // Report server ID is the function code alone; every other function puts the address next.
    std::vector<std::uint8_t> pdu{request.function};
    if (request.function == kReportServerId)
        return pdu;
    appendU16BigEndian(pdu, request.address);
    switch (request.function) {
    case kWriteSingleCoil:
        // A single coil that is on is sent as 0xFF00 and one that is off as 0x0000; an empty bits
        // vector means off.
        appendU16BigEndian(pdu, !request.bits.empty() && request.bits.front() ? 0xFF00 : 0x0000);
        break;
    case kWriteSingleRegister:
        appendU16BigEndian(pdu, request.registers.empty() ? 0 : request.registers.front());
        break;
    case kWriteMultipleCoils: {
        appendU16BigEndian(pdu, request.count);
        // Bits are packed eight to a byte, lowest bit first. A count of 10 takes 2 bytes, and coil
        // 9 becomes bit 1 of the second byte. Coils past the bits given stay 0.
        std::vector<std::uint8_t> packed((request.count + 7u) / 8u, 0);
        for (std::size_t bit = 0; bit < request.bits.size() && bit < request.count; ++bit)
            if (request.bits[bit])
                packed[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        pdu.push_back(static_cast<std::uint8_t>(packed.size()));
        pdu.insert(pdu.end(), packed.begin(), packed.end());
        break;
    }
    case kWriteMultipleRegisters:
        appendU16BigEndian(pdu, request.count);
        // The byte count is two per register; registers not given are sent as 0.
        pdu.push_back(static_cast<std::uint8_t>(2 * request.count));
        for (std::size_t index = 0; index < request.count; ++index)
            appendU16BigEndian(pdu,
                               index < request.registers.size() ? request.registers[index] : 0);
        break;
    // Reads carry only the address and the count.
    default:
        appendU16BigEndian(pdu, request.count);
        break;
    }
    return pdu;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        // Reflected CRC: each byte is XORed into the low byte, then the CRC shifts right eight
        // times, XORing 0xA001 whenever the bit shifted out was 1.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::uint8_t> rtuFrame(std::uint8_t unit, std::span<const std::uint8_t> pdu)
{
    std::vector<std::uint8_t> frame{unit};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    const std::uint16_t crc = crc16(frame);
    // The CRC goes low byte first, unlike the big-endian fields of the PDU.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

std::vector<std::uint8_t> tcpFrame(std::uint16_t transaction, std::uint8_t unit,
                                   std::span<const std::uint8_t> pdu)
{
    std::vector<std::uint8_t> frame;
    appendU16BigEndian(frame, transaction);
    appendU16BigEndian(frame, 0);
    // The length counts the unit byte plus the PDU, so a 5-byte PDU gives 6.
    appendU16BigEndian(frame, static_cast<std::uint16_t>(pdu.size() + 1));
    frame.push_back(unit);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return frame;
}

std::size_t rtuReplyLength(std::span<const std::uint8_t> received)
{
    // The unit and the function must both have come before anything can be told.
    if (received.size() < 2)
        return 0;
    const std::uint8_t function = received[1];
    // An exception reply is unit, function, exception code and two CRC bytes.
    if (function & kExceptionBit)
        return 5;
    if (reads(function) || function == kReportServerId)
        return received.size() < 3 ? 0 : 3u + received[2] + 2u;
    // Write replies echo the address and the value or count, which makes 8 bytes with unit and
    // CRC.
    if (function == kWriteSingleCoil || function == kWriteSingleRegister ||
        function == kWriteMultipleCoils || function == kWriteMultipleRegisters)
        return 8;
    return kUnknownLength;
}

std::size_t rtuRequestLength(std::span<const std::uint8_t> received)
{
    if (received.size() < 2)
        return 0;
    switch (received[1]) {
    case kReadCoils:
    case kReadDiscreteInputs:
    case kReadHoldingRegisters:
    case kReadInputRegisters:
    case kWriteSingleCoil:
    case kWriteSingleRegister:
        return 8;
    case kWriteMultipleCoils:
    case kWriteMultipleRegisters:
        // Multiple writes carry a byte count at index 6, after unit, function, address and count.
        // That is 7 header bytes, then the data, then the CRC, so a count of 4 gives 13.
        return received.size() < 7 ? 0 : 9u + received[6];
    case kReportServerId:
        // Report server ID is just unit, function and CRC.
        return 4;
    default:
        return kUnknownLength;
    }
}

Reply checkReplyPdu(const Request& request, std::span<const std::uint8_t> pdu)
{
    if (pdu.empty())
        return bad(Msg::ReplyEmpty);
    const std::uint8_t function = pdu[0];
    // An exception answer sets the top bit of the request's function and carries only the
    // exception code.
    if (function == (request.function | kExceptionBit)) {
        if (pdu.size() != 2)
            return bad(Msg::ReplyExceptionLength, std::to_string(pdu.size()));
        return {Reply::Kind::Exception, pdu[1], {}, {}, {}, {}};
    }
    if (function != request.function)
        return bad(Msg::ReplyOtherFunction, std::to_string(function & 0x7F));
    Reply reply{Reply::Kind::Answer, 0, {}, {}, {}, {}};
    if (function == kReportServerId) {
        // The byte at index 1 counts the bytes that follow it, and at least one of them must be
        // there.
        if (pdu.size() < 3 || pdu.size() != 2u + pdu[1])
            return bad(Msg::ReplyServerIdCount);
        reply.data.assign(pdu.begin() + 2, pdu.end());
        return reply;
    }
    if (reads(function)) {
        // For example, 10 coils need 2 bytes and 3 registers need 6. The count byte and the PDU
        // size must both match, so 3 registers need a PDU of 8 bytes.
        const std::size_t expected =
            readsBits(function) ? (request.count + 7u) / 8u : 2u * request.count;
        if (pdu.size() < 2 || pdu[1] != expected || pdu.size() != 2 + expected)
            return bad(Msg::ReplyDataBytes,
                       std::to_string(pdu.size() < 2 ? 0 : static_cast<int>(pdu[1])) + ", " +
                           std::to_string(expected));
        if (readsBits(function)) {
            for (std::size_t bit = 0; bit < request.count; ++bit)
                reply.bits.push_back((pdu[2 + bit / 8] >> (bit % 8)) & 1);
        } else {
            for (std::size_t index = 0; index < request.count; ++index)
                reply.registers.push_back(u16BigEndianAt(pdu, 2 + 2 * index));
        }
        return reply;
    }
    // A write is answered with the echo of its address and value (single) or count (multiple).
    const std::vector<std::uint8_t> sent = requestPdu(request);
    // Comparing the five reply bytes with the start of the rebuilt request covers function,
    // address, and value or count. For a multiple write, the data further on in the request is not
    // echoed and not compared.
    if (pdu.size() != 5 || !std::equal(pdu.begin(), pdu.end(), sent.begin()))
        return bad(Msg::ReplyNoEcho);
    return reply;
}

Reply checkRtuReply(const Request& request, std::span<const std::uint8_t> frame)
{
    // Unit, function and CRC make at least four bytes.
    if (frame.size() < 4)
        return bad(Msg::ReplyTooShort);
    // The CRC is read low byte first from the last two bytes, as rtuFrame writes it.
    const std::uint16_t crc =
        static_cast<std::uint16_t>(frame[frame.size() - 2] | (frame[frame.size() - 1] << 8));
    if (crc16(frame.first(frame.size() - 2)) != crc)
        return bad(Msg::ReplyBadCrc);
    if (frame[0] != request.unit)
        return bad(Msg::ReplyOtherSlave, std::to_string(frame[0]));
    // The PDU lies between the unit byte and the CRC.
    return checkReplyPdu(request, frame.subspan(1, frame.size() - 3));
}

} // namespace telvan::modbusframe

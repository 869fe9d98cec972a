/*
 * Two ways of carrying Modbus on a line behind the LineFraming interface, chosen by the factories
 * at the end: RTU on a serial port and TCP with an MBAP header. ModbusLink's exchange loop frames
 * a request and clears late bytes. It then calls findReply after each read until findReply gives a
 * length or a bad reply, and passes that many front bytes to check. The RTU side relies on the
 * line going quiet: it sleeps one silent interval and flushes input after trouble. The TCP side
 * relies on the transaction number to sort out stale replies, and asks for a reconnect when the
 * connection drops.
 */
#include "bus/LineFraming.h"

#include <termios.h>

#include <thread>

namespace telvan {

namespace {

// A Bad reply carries only its problem: exception code 0 and no values.
modbusframe::Reply badReply(Problem fault)
{
    return {modbusframe::Reply::Kind::Bad, 0, std::move(fault), {}, {}};
}

class RtuFraming : public LineFraming
{
public:
    explicit RtuFraming(std::chrono::microseconds silentInterval) : silentInterval_(silentInterval)
    {}

    // RTU has no transaction number, so the second argument is ignored.
    std::vector<std::uint8_t> frame(const modbusframe::Request& request,
                                    std::uint16_t) const override
    {
        return modbusframe::rtuFrame(request.unit, modbusframe::requestPdu(request));
    }
    Found findReply(const modbusframe::Request&, std::uint16_t,
                    std::vector<std::uint8_t>& received) const override
    {
        // The length stays 0 until two bytes have come, so the loop reads on. A function code with
        // no known reply length is reported bad at once, because the frame's end cannot be found.
        const std::size_t length = modbusframe::rtuReplyLength(received);
        if (length == modbusframe::kUnknownLength)
            return {.length = 0,
                    .bad = badReply({.message = Msg::ReplyUnknownFunction,
                                     .value = std::to_string(received[1])})};
        // The result is 0 until the whole frame is in. For example, a read of two registers tells
        // a byte count of 4, so 9 bytes are needed. Bytes past the length stay in the buffer for
        // the caller to cut off.
        return {.length = received.size() < length ? 0 : length};
    }
    modbusframe::Reply check(const modbusframe::Request& request,
                             std::span<const std::uint8_t> whole) const override
    {
        return modbusframe::checkRtuReply(request, whole);
    }
    // TCIFLUSH drops input the serial driver has received but nobody has read yet.
    void dropLateBytes(int fd) const override { ::tcflush(fd, TCIFLUSH); }
    void afterTimeOut(int fd) const override
    {
        // A late reply ends within a silent interval.
        std::this_thread::sleep_for(silentInterval_);
        ::tcflush(fd, TCIFLUSH);
    }
    // This only waits; exchangeFrames then reads away whatever is pending.
    void afterBadReply(int) const override { std::this_thread::sleep_for(silentInterval_); }
    bool reconnects() const override { return false; }

private:
    // How long the line must stay quiet to end a frame; ModbusLink derives it from the baud rate,
    // at least 1.75 ms.
    std::chrono::microseconds silentInterval_;
};

class TcpFraming : public LineFraming
{
public:
    std::vector<std::uint8_t> frame(const modbusframe::Request& request,
                                    std::uint16_t transaction) const override
    {
        return modbusframe::tcpFrame(transaction, request.unit, modbusframe::requestPdu(request));
    }
    Found findReply(const modbusframe::Request&, std::uint16_t transaction,
                    std::vector<std::uint8_t>& received) const override
    {
        // A reply to an earlier, timed-out request carries its own transaction: dropped.
        while (received.size() >= modbusframe::kTcpHeaderBytes) {
            // The MBAP length field in bytes 4–5 counts the unit byte and the PDU that follow the
            // first six bytes, so a field of 5 gives an 11-byte frame.
            const std::size_t frameLength =
                6u + static_cast<std::size_t>((received[4] << 8) | received[5]);
            // The loop stops while the frame is incomplete, or when the length field is below 2
            // and leaves no room for a unit and a function; the check below reports the second
            // case.
            if (received.size() < frameLength || frameLength < 8)
                break;
            if (static_cast<std::uint16_t>((received[0] << 8) | received[1]) == transaction)
                return {.length = frameLength};
            // A whole frame of another transaction is dropped, and the next one is looked at.
            received.erase(received.begin(),
                           received.begin() + static_cast<std::ptrdiff_t>(frameLength));
        }
        // Without this, a damaged length would keep the loop waiting until time-out; six bytes are
        // enough to read the field.
        if (received.size() >= 6 && ((received[4] << 8) | received[5]) < 2)
            return {.length = 0, .bad = badReply({.message = Msg::ReplyHeaderDamaged})};
        return {};
    }
    modbusframe::Reply check(const modbusframe::Request& request,
                             std::span<const std::uint8_t> whole) const override
    {
        // The protocol identifier in bytes 2–3 must be 0.
        if (((whole[2] << 8) | whole[3]) != 0)
            return badReply({.message = Msg::ReplyNotModbusTcp});
        // Byte 6 is the unit; whole holds at least 8 bytes because findReply only returns lengths
        // of 8 or more.
        if (whole[6] != request.unit)
            return badReply({.message = Msg::ReplyOtherUnit, .value = std::to_string(whole[6])});
        return modbusframe::checkReplyPdu(request, whole.subspan(modbusframe::kTcpHeaderBytes));
    }
    void dropLateBytes(int) const override {}
    void afterTimeOut(int) const override {}
    void afterBadReply(int) const override {}
    // A lost connection is made again before the next request.
    bool reconnects() const override { return true; }
};

} // namespace

std::unique_ptr<LineFraming> rtuFraming(std::chrono::microseconds silentInterval)
{
    return std::make_unique<RtuFraming>(silentInterval);
}

std::unique_ptr<LineFraming> tcpFraming()
{
    return std::make_unique<TcpFraming>();
}

} // namespace telvan

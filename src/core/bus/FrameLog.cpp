/*
 * Records each Modbus exchange a link reports as two frames, the request sent and what came back,
 * in a bounded queue that a mutex shares between the sending thread and a reader. The link calls
 * the closure from tap(); kept() copies the queue and the running total together. frameLogText
 * renders frames as timed hex lines. modbusTcpPcap wraps the non-empty frames in synthetic
 * IPv4/TCP packets of a pcap file, with both sides' sequence numbers consistent.
 */
#include "bus/FrameLog.h"

#include "base/BigEndian.h"
#include "bus/ProbeReport.h"
#include "image/ImageInspector.h"

#include <arpa/inet.h>

#include <ctime>
#include <iomanip>
#include <sstream>

namespace telvan {

namespace {

std::string requestMeaning(const modbusframe::Request& request, const LangStrings& strings)
{
    return withValues(strings[Msg::FrameRequest],
                      {std::to_string(request.unit), functionText(request.function, strings),
                       std::to_string(request.address), std::to_string(request.count)});
}

std::string replyMeaning(const ModbusLink::Exchanged& outcome, const LangStrings& strings)
{
    // Copies status, exception, fault and detail into a RuleOutcome so the reply reads with the
    // same status text as probe reports.
    RuleOutcome said;
    said.status = outcome.status;
    said.exception = outcome.reply.exception;
    said.fault = outcome.fault;
    said.detail = outcome.detail;
    return outcomeStatusText(said, strings);
}

// pcap's own fields are written little-endian, with the magic number that says so.
void putLittleU32(std::string& out, std::uint32_t value)
{
    // Least significant byte first: 0x00040002 goes out as 02 00 04 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The Internet checksum of `bytes` (RFC 1071), starting from `sum`.
std::uint16_t internetChecksum(std::string_view bytes, std::uint32_t sum = 0)
{
    // Sums big-endian 16-bit words; an odd last byte counts as the high byte of a word whose low
    // byte is zero.
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2)
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[index]) << 8 |
                                          static_cast<std::uint8_t>(bytes[index + 1]));
    if (bytes.size() % 2 == 1)
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes.back()) << 8);
    // Carries fold back into the low 16 bits until none is left: 0x1FFFE becomes 0xFFFE + 1 =
    // 0xFFFF, whose complement 0 is returned.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// One IPv4 packet carrying `payload` in a TCP segment with PSH and ACK.
std::string ipv4Segment(std::uint32_t from, std::uint16_t fromPort, std::uint32_t to,
                        std::uint16_t toPort, std::uint32_t sequence, std::uint32_t acknowledged,
                        std::uint16_t id, std::span<const std::uint8_t> payload)
{
    std::string tcp;
    appendU16BigEndian(tcp, fromPort);
    appendU16BigEndian(tcp, toPort);
    appendU32BigEndian(tcp, sequence);
    appendU32BigEndian(tcp, acknowledged);
    appendU16BigEndian(tcp, 0x5018); // 5 words of header; PSH, ACK
    appendU16BigEndian(tcp, 65535);  // window
    appendU16BigEndian(tcp, 0);      // checksum, below
    appendU16BigEndian(tcp, 0);      // urgent pointer
    tcp.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    // The TCP checksum covers a pseudo-header of both addresses, protocol 6 and the segment
    // length, then the segment with its checksum field still 0; the result goes into bytes 16 and
    // 17 of the segment.
    std::string pseudo;
    appendU32BigEndian(pseudo, from);
    appendU32BigEndian(pseudo, to);
    appendU16BigEndian(pseudo, 6);
    appendU16BigEndian(pseudo, static_cast<std::uint16_t>(tcp.size()));
    const std::uint16_t tcpChecksum = internetChecksum(pseudo + tcp);
    tcp[16] = static_cast<char>(tcpChecksum >> 8);
    tcp[17] = static_cast<char>(tcpChecksum & 0xFF);

    std::string ip;
    appendU16BigEndian(ip, 0x4500);
    appendU16BigEndian(ip, static_cast<std::uint16_t>(20 + tcp.size()));
    appendU16BigEndian(ip, id);
    appendU16BigEndian(ip, 0x4000); // don't fragment
    appendU16BigEndian(ip, 0x4006); // time to live 64, TCP
    appendU16BigEndian(ip, 0);      // checksum, below
    appendU32BigEndian(ip, from);
    appendU32BigEndian(ip, to);
    // The IPv4 checksum covers the 20-byte header alone, computed with its field at 0 and stored
    // in bytes 10 and 11.
    const std::uint16_t ipChecksum = internetChecksum(ip);
    ip[10] = static_cast<char>(ipChecksum >> 8);
    ip[11] = static_cast<char>(ipChecksum & 0xFF);
    return ip + tcp;
}

} // namespace

FrameLog::FrameLog(const LangStrings& strings, std::size_t capacity)
    : strings_(strings), capacity_(capacity)
{}

ModbusLink::FrameTap FrameLog::tap()
{
    // The closure captures this, so the log must outlive any link that calls it.
    return [this](const ModbusLink::TappedExchange& exchange) {
        const auto now = std::chrono::system_clock::now();
        // Both frames share one clock reading, and the reply is stamped that moment plus the
        // round-trip time. A request with no bytes sent gets the not-sent text before its meaning.
        add({now,
             true,
             {exchange.sent.begin(), exchange.sent.end()},
             (exchange.sent.empty() ? strings_[Msg::FrameNotSent] : std::string()) +
                 requestMeaning(exchange.request, strings_)});
        add({now + std::chrono::microseconds(exchange.outcome.roundTripUs),
             false,
             {exchange.received.begin(), exchange.received.end()},
             replyMeaning(exchange.outcome, strings_)});
    };
}

void FrameLog::add(LoggedFrame frame)
{
    const std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
    // At most capacity_ frames are kept, the oldest dropped first, while total_ keeps counting:
    // with capacity 1000, the 1001st frame drops the first and total_ reads 1001.
    if (frames_.size() > capacity_)
        frames_.pop_front();
    ++total_;
}

FrameLog::Kept FrameLog::kept() const
{
    const std::lock_guard lock(mutex_);
    return {{frames_.begin(), frames_.end()}, total_};
}

std::string frameLogText(const std::vector<LoggedFrame>& frames)
{
    std::ostringstream text;
    for (const LoggedFrame& frame : frames) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(frame.time);
        // The milliseconds within the second: 1123 ms since the epoch gives 123, printed after the
        // seconds that localtime_r formats.
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(frame.time.time_since_epoch())
                .count() %
            1000;
        std::tm local{};
        localtime_r(&seconds, &local);
        text << std::put_time(&local, "%H:%M:%S") << '.' << std::setw(3) << std::setfill('0')
             << milliseconds << (frame.sent ? "  ->  " : "  <-  ");
        for (const std::uint8_t byte : frame.bytes)
            text << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
                 << static_cast<int>(byte) << ' ' << std::dec;
        if (frame.bytes.empty())
            text << "(nothing) ";
        text << ' ' << frame.meaning << '\n';
    }
    return text.str();
}

std::string modbusTcpPcap(const std::vector<LoggedFrame>& frames, const std::string& serverAddress,
                          std::uint16_t serverPort)
{
    in_addr parsed{};
    // An address that does not parse as dotted IPv4, such as a host name, becomes 0.0.0.0.
    const std::uint32_t server =
        inet_pton(AF_INET, serverAddress.c_str(), &parsed) == 1 ? ntohl(parsed.s_addr) : 0;
    // Any 127.x.x.x server counts as this computer, and the client is then written as 127.0.0.1.
    const bool local = (server >> 24) == 127;
    const std::uint32_t client = local ? 0x7F000001 : 0;
    constexpr std::uint16_t kClientPort = 50000;

    std::string capture;
    putLittleU32(capture, 0xA1B2C3D4);
    putLittleU32(capture, 0x00040002); // version 2.4
    putLittleU32(capture, 0);          // time zone
    putLittleU32(capture, 0);          // accuracy
    putLittleU32(capture, 65535);      // snapshot length
    putLittleU32(capture, 101);        // raw IP
    // Sequence numbers start at 1 on both sides, as Wireshark shows them relative.
    std::uint32_t clientSequence = 1;
    std::uint32_t serverSequence = 1;
    std::uint16_t id = 1;
    for (const LoggedFrame& frame : frames) {
        if (frame.bytes.empty())
            continue;
        // Each packet acknowledges all the other side has sent so far: a 12-byte request at client
        // sequence 1 moves it to 13, and the reply that follows acknowledges 13.
        const std::string packet =
            frame.sent ? ipv4Segment(client, kClientPort, server, serverPort, clientSequence,
                                     serverSequence, id++, frame.bytes)
                       : ipv4Segment(server, serverPort, client, kClientPort, serverSequence,
                                     clientSequence, id++, frame.bytes);
        (frame.sent ? clientSequence : serverSequence) +=
            static_cast<std::uint32_t>(frame.bytes.size());
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(frame.time.time_since_epoch())
                .count();
        // Record header: seconds and microseconds since the epoch, then captured and original
        // length, both the whole packet.
        putLittleU32(capture, static_cast<std::uint32_t>(since / 1000000));
        putLittleU32(capture, static_cast<std::uint32_t>(since % 1000000));
        putLittleU32(capture, static_cast<std::uint32_t>(packet.size()));
        putLittleU32(capture, static_cast<std::uint32_t>(packet.size()));
        capture += packet;
    }
    return capture;
}

} // namespace telvan

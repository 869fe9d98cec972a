#pragma once
// The frames of a line as they went: each request this computer sent and what came back for it,
// the last ones kept, as text a technician reads or a capture that Wireshark opens.
#include "bus/ModbusProbe.h"
#include "lang/TextTable.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace telvan {

struct LoggedFrame
{
    std::chrono::system_clock::time_point time;
    bool sent = true; // sent by this computer; false: came back from the line
    std::vector<std::uint8_t> bytes;
    // "slave 1: Read Holding Registers (03), address 0, count 2", "answered", "time-out"...
    std::string meaning;
};

// Written by the thread that sends, read by a window.
class FrameLog
{
public:
    explicit FrameLog(const LangStrings& strings, std::size_t capacity = 1000);

    // What a link calls after each request.
    ModbusLink::FrameTap tap();
    struct Kept
    {
        // The newest frames, oldest first.
        std::vector<LoggedFrame> frames;
        // Every frame logged since the start, the ones dropped included.
        std::uint64_t total = 0;
    };
    // What is kept and how many there were, read at one moment.
    Kept kept() const;
    std::vector<LoggedFrame> frames() const { return kept().frames; }
    std::size_t capacity() const { return capacity_; }

private:
    void add(LoggedFrame frame);

    const LangStrings& strings_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<LoggedFrame> frames_;
    std::uint64_t total_ = 0;
};

// One line a frame: "12:00:01.123  ->  01 03 00 00 00 02 C4 0B  slave 1: ...", local time, "->"
// for a request and "<-" for what came back.
std::string frameLogText(const std::vector<LoggedFrame>& frames);

// A capture of Modbus TCP frames (pcap, raw IPv4 with TCP) between this computer, written as
// 127.0.0.1 port 50000 for a server on this computer and 0.0.0.0 otherwise, and the server at
// `serverAddress` (IPv4; 0.0.0.0 for a name) and `serverPort`, as Wireshark decodes Modbus/TCP.
std::string modbusTcpPcap(const std::vector<LoggedFrame>& frames, const std::string& serverAddress,
                          std::uint16_t serverPort);

} // namespace telvan

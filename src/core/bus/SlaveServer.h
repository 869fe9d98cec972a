#pragma once
// Serves simulated slaves on a line of their own thread: Modbus TCP on this machine, or RTU on a
// serial port (a USB adapter looped to the converter) or on a pseudo-terminal the server makes.
#include "base/Clock.h"
#include "bus/ModbusProbe.h"
#include "bus/SimulatedSlaves.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace telvan {

// The device name that asks for a new pseudo-terminal instead of a serial port.
inline constexpr const char* kPseudoTerminalPort = "pty";

struct SlaveServerSetup
{
    // Modbus TCP: the address to listen on and the port (0 lets the system pick one).
    std::string tcpHost = {};
    int tcpPort = -1;
    // RTU: a serial device, or kPseudoTerminalPort; with the line's baud rate, parity and stop
    // bits (8 data bits).
    std::string serialPort = {};
    SerialLine line = {.baudRate = 9600, .parity = 0, .stopBits = 1};
    // How long each answer is held before it goes; other requests are answered meanwhile.
    int delayMs = 0;
    // The time the delay and the counting values follow; the system's when none is given. It is
    // read from the serving thread, so it must be safe to read from there.
    Clock* clock = nullptr;
    // RTU slaves that answer with a wrong CRC.
    std::set<int> badCrc = {};

    bool tcp() const { return tcpPort >= 0; }
    // The line as a master names it, for saying why it could not be opened.
    ProbeEndpoint endpoint() const
    {
        return tcp() ? ProbeEndpoint{.host = tcpHost, .tcpPort = tcpPort}
                     : ProbeEndpoint{.serialPort = serialPort};
    }
};

class SlaveServer
{
public:
    // Called on the server's thread for every request a slave answered, exceptions included,
    // and for a client dropped because it did not read its replies.
    using Listener = std::function<void(const ServedRequest&)>;

    // Opens the port and starts serving; nothing, and why, when the port cannot be opened.
    static std::unique_ptr<SlaveServer> start(SimulatedSlaves slaves, SlaveServerSetup setup,
                                              Listener listener, PortOpenFailure& failure);
    ~SlaveServer();
    SlaveServer(const SlaveServer&) = delete;
    SlaveServer& operator=(const SlaveServer&) = delete;

    // Where the master finds the slaves: "127.0.0.1:40213", or the serial device's path (the
    // pseudo-terminal's, when the server made one).
    std::string where() const;
    int tcpPort() const { return port_; }
    const std::string& device() const { return device_; }
    std::uint64_t answered() const { return answered_; }

    // The value a point holds now.
    std::optional<std::uint16_t> value(int slave, PointTable table, int address) const;

    void stop();

private:
    SlaveServer(SimulatedSlaves slaves, SlaveServerSetup setup, Listener listener);
    void serve(std::stop_token stop);
    void serveTcp(std::stop_token stop);
    void serveRtu(std::stop_token stop);
    class Outbox;
    // Counts an answered request and tells the listener.
    void heard(const ServedRequest& served);
    void tickEverySecond();

    SimulatedSlaves slaves_;
    SlaveServerSetup setup_;
    Listener listener_;
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> answered_{0};
    Clock* clock_ = nullptr;
    Clock::TimePoint nextTick_;
    int listenSocket_ = -1;
    int port_ = 0;
    int serialFd_ = -1;
    int ptyPeer_ = -1;
    std::string host_;
    std::string device_;
    std::jthread thread_;
};

} // namespace telvan

#pragma once
// A real libmodbus slave for the tests: a modbus_mapping_t served on its own thread, over Modbus
// TCP on 127.0.0.1 (a port the system picks) or over RTU on a pseudo-terminal whose other end
// a probe opens like a serial adapter. It answers one slave address and ignores the others.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace telvan::test {

class ModbusTestSlave
{
public:
    // Each table holds this many points from address 0; a request beyond them gets exception 2.
    static constexpr int kPoints = 200;

    static std::unique_ptr<ModbusTestSlave> tcp(int slaveId);
    static std::unique_ptr<ModbusTestSlave> rtu(int slaveId);
    ~ModbusTestSlave();

    int port() const { return port_; }
    // The pseudo-terminal's path, for an RTU slave.
    const std::string& device() const { return device_; }

    void setHoldingRegister(int address, std::uint16_t value);
    void setInputRegister(int address, std::uint16_t value);
    void setCoil(int address, bool value);
    void setInput(int address, bool value);
    std::uint16_t holdingRegister(int address) const;
    bool coil(int address) const;
    // Requests answered so far (exceptions included), ignored ones not.
    int answered() const;

private:
    ModbusTestSlave(int slaveId, bool tcp);
    void serve(std::stop_token stop);
    void serveTcp(std::stop_token stop);
    void serveRtu(std::stop_token stop);
    void handle(const std::uint8_t* query, int length, int headerLength);

    int slaveId_;
    bool tcp_;
    modbus_t* modbus_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    mutable std::mutex mutex_;
    int answered_ = 0;
    int port_ = 0;
    int listenSocket_ = -1;
    int ptyMaster_ = -1;
    int ptySlave_ = -1;
    std::string device_;
    std::jthread thread_;
};

} // namespace telvan::test

/*
 * Runs a libmodbus slave on a background thread. tcp() listens on a loopback port the system
 * picks, and rtu() opens a pseudo-terminal pair; both then start serve(), which picks serveTcp or
 * serveRtu. Both loops poll with a 20 ms time-out so that a stop request is seen soon after it is
 * made. Each complete request goes to handle(), which answers only this slave's address. The
 * mapping and the answer count are shared with the test thread under mutex_. The destructor stops
 * and joins the thread before it frees the context and the mapping.
 */
#include "ModbusTestSlave.h"

#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace telvan::test {

ModbusTestSlave::ModbusTestSlave(int slaveId, bool tcp) : slaveId_(slaveId), tcp_(tcp)
{
    // All four tables get kPoints entries, so the setters and getters below take addresses 0 to
    // kPoints - 1.
    mapping_ = modbus_mapping_new(kPoints, kPoints, kPoints, kPoints);
    if (!mapping_)
        throw std::runtime_error("modbus_mapping_new failed");
}

std::unique_ptr<ModbusTestSlave> ModbusTestSlave::tcp(int slaveId)
{
    std::unique_ptr<ModbusTestSlave> slave(new ModbusTestSlave(slaveId, true));
    // Port 0 asks the system for any free port; the one it chose is read back with getsockname
    // below.
    slave->modbus_ = modbus_new_tcp("127.0.0.1", 0);
    slave->listenSocket_ = modbus_tcp_listen(slave->modbus_, 4);
    if (slave->listenSocket_ == -1)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(slave->listenSocket_, reinterpret_cast<sockaddr*>(&address), &length);
    slave->port_ = ntohs(address.sin_port);
    // The thread starts last, so serve() finds the socket listening and port_ already set. The raw
    // pointer stays valid because the destructor joins the thread before the object goes.
    slave->thread_ = std::jthread([raw = slave.get()](std::stop_token stop) { raw->serve(stop); });
    return slave;
}

std::unique_ptr<ModbusTestSlave> ModbusTestSlave::rtu(int slaveId)
{
    std::unique_ptr<ModbusTestSlave> slave(new ModbusTestSlave(slaveId, false));
    char name[256] = {};
    if (openpty(&slave->ptyMaster_, &slave->ptySlave_, name, nullptr, nullptr) == -1)
        throw std::runtime_error("openpty failed");
    // Raw before anyone writes, so that nothing is echoed back or held for a line end.
    termios raw{};
    tcgetattr(slave->ptySlave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave->ptySlave_, TCSANOW, &raw);
    slave->device_ = name;
    // The context never opens a device: it reads and writes the pseudo-terminal's master side.
    slave->modbus_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    modbus_set_slave(slave->modbus_, slaveId);
    // The master descriptor is installed as the context's socket, so modbus_reply writes answers
    // back through the pseudo-terminal.
    modbus_set_socket(slave->modbus_, slave->ptyMaster_);
    slave->thread_ = std::jthread([raw = slave.get()](std::stop_token stop) { raw->serve(stop); });
    return slave;
}

ModbusTestSlave::~ModbusTestSlave()
{
    // The thread is stopped and joined first, so it can no longer touch modbus_ or mapping_ when
    // they are freed below.
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
    if (tcp_) {
        modbus_close(modbus_);
        if (listenSocket_ != -1)
            close(listenSocket_);
    } else {
        close(ptyMaster_);
        close(ptySlave_);
    }
    modbus_free(modbus_);
    modbus_mapping_free(mapping_);
}

void ModbusTestSlave::serve(std::stop_token stop)
{
    if (tcp_)
        serveTcp(stop);
    else
        serveRtu(stop);
}

void ModbusTestSlave::handle(const std::uint8_t* query, int length, int headerLength)
{
    // The unit address is the last header byte. The TCP header is 7 bytes and the RTU header 1
    // byte, so headerLength - 1 finds the address in both.
    if (length <= 0 || query[headerLength - 1] != slaveId_)
        return;
    // The lock keeps a test's setters from changing the mapping while modbus_reply reads or writes
    // it.
    const std::lock_guard lock(mutex_);
    modbus_reply(modbus_, query, length, mapping_);
    ++answered_;
}

void ModbusTestSlave::serveTcp(std::stop_token stop)
{
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    int client = -1;
    while (!stop.stop_requested()) {
        // The client entry is polled only once a client exists. One client is served at a time,
        // and a new connection closes the previous one.
        pollfd fds[2] = {{listenSocket_, POLLIN, 0}, {client, POLLIN, 0}};
        if (poll(fds, client == -1 ? 1 : 2, 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            if (client != -1)
                close(client);
            int listening = listenSocket_;
            // modbus_tcp_accept makes the accepted socket the context's socket, so modbus_receive
            // below reads from that client.
            client = modbus_tcp_accept(modbus_, &listening);
            continue;
        }
        if (client != -1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const int length = modbus_receive(modbus_, query);
            // A failed receive, a hang-up included, drops the client and clears the context's
            // socket until the next accept.
            if (length == -1) {
                close(client);
                client = -1;
                modbus_set_socket(modbus_, -1);
                continue;
            }
            handle(query, length, modbus_get_header_length(modbus_));
        }
    }
    if (client != -1) {
        close(client);
        modbus_set_socket(modbus_, -1);
    }
}

// The length of the RTU request at the start of `frame`, once enough of it has arrived to tell;
// 0 when more is needed, -1 for a function this slave does not serve.
int rtuRequestLength(const std::vector<std::uint8_t>& frame)
{
    if (frame.size() < 2)
        return 0;
    // The function code is the second byte. Functions 1-4 (reads) and 5-6 (single writes) are
    // always 8 bytes: address, function, four data bytes and two CRC bytes.
    switch (frame[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return 8;
    case 15:
    case 16:
        // Multiple writes carry a byte count at offset 6, so the frame is 7 bytes of header, the
        // count's bytes and 2 CRC bytes. Writing 2 registers (count 4) gives 13 bytes.
        return frame.size() < 7 ? 0 : 9 + frame[6];
    default:
        return -1;
    }
}

// Frames are cut by their length, not by libmodbus's receiver: that one, having ignored a request
// to another slave, takes the next frame on the line for that slave's answer.
void ModbusTestSlave::serveRtu(std::stop_token stop)
{
    std::vector<std::uint8_t> frame;
    while (!stop.stop_requested()) {
        pollfd fd = {ptyMaster_, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
            continue;
        std::uint8_t bytes[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t count = read(ptyMaster_, bytes, sizeof bytes);
        if (count <= 0)
            continue;
        frame.insert(frame.end(), bytes, bytes + count);
        // One read can hold several requests or part of one, so whole frames are taken off the
        // front until only a partial frame is left.
        for (int length = rtuRequestLength(frame); length != 0; length = rtuRequestLength(frame)) {
            if (length < 0 || length > MODBUS_RTU_MAX_ADU_LENGTH) {
                // With an unknown function there is no way to find where the next frame starts, so
                // everything buffered is dropped.
                frame.clear();
                break;
            }
            if (static_cast<int>(frame.size()) < length)
                break;
            // The frame is answered or ignored by slave address before it is erased. Requests to
            // other slaves are consumed the same way, so they never run into the next frame.
            handle(frame.data(), length, modbus_get_header_length(modbus_));
            frame.erase(frame.begin(), frame.begin() + length);
        }
    }
}

void ModbusTestSlave::setHoldingRegister(int address, std::uint16_t value)
{
    const std::lock_guard lock(mutex_);
    // Addresses are indexes into the kPoints-long tables.
    mapping_->tab_registers[address] = value;
}

void ModbusTestSlave::setInputRegister(int address, std::uint16_t value)
{
    const std::lock_guard lock(mutex_);
    mapping_->tab_input_registers[address] = value;
}

void ModbusTestSlave::setCoil(int address, bool value)
{
    const std::lock_guard lock(mutex_);
    mapping_->tab_bits[address] = value ? 1 : 0;
}

void ModbusTestSlave::setInput(int address, bool value)
{
    const std::lock_guard lock(mutex_);
    mapping_->tab_input_bits[address] = value ? 1 : 0;
}

std::uint16_t ModbusTestSlave::holdingRegister(int address) const
{
    const std::lock_guard lock(mutex_);
    return mapping_->tab_registers[address];
}

bool ModbusTestSlave::coil(int address) const
{
    const std::lock_guard lock(mutex_);
    return mapping_->tab_bits[address] != 0;
}

int ModbusTestSlave::answered() const
{
    const std::lock_guard lock(mutex_);
    return answered_;
}

} // namespace telvan::test

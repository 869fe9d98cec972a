#pragma once
// A bench run from its line to its end, written once for the window and the command line: the
// converter and its DMX, the simulated slaves served when no line is given, the line opened, the
// run with the DMX taken in and put out between requests, the port and the slaves freed at the
// end.
#include "base/Clock.h"
#include "bus/ConverterRun.h"
#include "bus/DmxExchange.h"
#include "bus/SlaveServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace telvan {

class BenchSession
{
public:
    // Nothing is opened yet: the converter can take DMX and a command, and its rules be asked
    // about, before the line is. `configuration` must outlive the session.
    BenchSession(const Configuration& configuration, bool sendWrites, Clock& clock,
                 std::shared_ptr<DmxExchange> dmx);
    BenchSession(Configuration&&, bool, Clock&, std::shared_ptr<DmxExchange>) = delete;
    ~BenchSession();

    ConverterRun& converter() { return converter_; }
    const ConverterRun& converter() const { return converter_; }
    DmxExchange& dmx() { return *dmx_; }
    const DmxExchange& dmx() const { return *dmx_; }

    // Opens the line to `endpoint`; with none, serves the configuration's slaves (counting
    // values) on 127.0.0.1 and opens the line to them. Every request goes to `tap` when given.
    // Why not, worded in `strings`, when the slaves cannot be served or the line not opened.
    std::optional<std::string> open(const std::optional<ProbeEndpoint>& endpoint,
                                    const LangStrings& strings, ModbusLink::FrameTap tap = {});
    // Where the line goes: the endpoint given, or the simulated slaves' port.
    const ProbeEndpoint& endpoint() const { return endpoint_; }
    bool simulated() const { return slaves_ != nullptr; }

    // Runs until the stop (see ConverterRun::run), then sends the DMX levels not yet sent and
    // frees the port and the slaves.
    void run(std::stop_token stop, const std::function<void()>& everySecond,
             const std::function<void()>& everyStep = {});

private:
    std::shared_ptr<DmxExchange> dmx_;
    ConverterRun converter_;
    const Configuration& configuration_;
    std::unique_ptr<SlaveServer> slaves_;
    std::unique_ptr<ModbusLink> link_;
    ProbeEndpoint endpoint_;
};

} // namespace telvan

/*
 * Ties a ConverterRun to a ModbusLink. open either takes the endpoint given or serves simulated
 * slaves on loopback, then opens the line to it. run drives the converter over that line, steps
 * the DMX exchange between requests, and releases the link and any served slaves when it returns.
 * Until open succeeds, run returns at once.
 */
#include "bus/BenchSession.h"

#include "bus/ProbeReport.h"

namespace telvan {

BenchSession::BenchSession(const Configuration& configuration, bool sendWrites, Clock& clock,
                           std::shared_ptr<DmxExchange> dmx)
    : dmx_(std::move(dmx)), converter_(configuration, sendWrites, clock),
      configuration_(configuration)
{}

BenchSession::~BenchSession() = default;

std::optional<std::string> BenchSession::open(const std::optional<ProbeEndpoint>& endpoint,
                                              const LangStrings& strings, ModbusLink::FrameTap tap)
{
    PortOpenFailure failure;
    if (endpoint) {
        endpoint_ = *endpoint;
    } else {
        // Port 0 lets the system pick a free port, which is read back from the server at 389.
        slaves_ = SlaveServer::start(
            SimulatedSlaves::fromConfiguration(configuration_, {ValueSource::Kind::Counter, 0}),
            {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
        if (!slaves_)
            return strings[Msg::CliSlavesNotServed] + failure.detail;
        endpoint_ = {.host = "127.0.0.1", .tcpPort = slaves_->tcpPort()};
    }
    link_ = ModbusLink::open(endpoint_, configuration_.parameters, failure);
    if (!link_) {
        // The served slaves are dropped when the line fails, so simulated() is false after a
        // failed open.
        slaves_.reset();
        return portFailureText(failure, endpoint_, strings);
    }
    if (tap)
        link_->setFrameTap(std::move(tap));
    return std::nullopt;
}

void BenchSession::run(std::stop_token stop, const std::function<void()>& everySecond,
                       const std::function<void()>& everyStep)
{
    if (!link_)
        return;
    // When there is no DMX exchange and no everyStep, the converter gets an empty step callback.
    const bool exchanging = dmx_->any();
    converter_.run(*link_, stop, everySecond,
                   exchanging || everyStep ? std::function<void()>([&] {
                       if (exchanging)
                           dmx_->step(converter_);
                       if (everyStep)
                           everyStep();
                   })
                                           : std::function<void()>());
    // This runs after the stop, so levels set during the last step are still sent.
    dmx_->finish(converter_);
    link_.reset();
    slaves_.reset();
}

} // namespace telvan

#pragma once
// Where the DMX of a bench run comes from and goes to, taken in and put out between requests on
// the thread that runs: sACN from the network (a lighting desk) or levels that a window's faders
// set; sACN to the network, on every change at most every 23 ms (DMX's own refresh) and every
// second anyway, as E1.31 asks.
#include "bus/ConverterRun.h"
#include "dmx/SacnSocket.h"
#include "dmx/SacnSources.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace telvan {

// Without DMX for this long the converter holds the defaults again (E1.31's data loss time).
inline constexpr std::chrono::milliseconds kDmxLossTime = e131::kNetworkDataLossTime;

class DmxExchange
{
public:
    // Loss of DMX and the pace of sending are timed on `clock`.
    explicit DmxExchange(Clock& clock) : clock_(clock) {}

    std::unique_ptr<SacnReceiver> receiver;
    std::unique_ptr<SacnSender> sender;

    // Levels from another thread (faders): taken in at the next step. They do not time out.
    void setLevels(std::vector<std::uint8_t> levels);

    // On the thread that runs, between requests. Packets count from when they arrived, so that
    // the loss of DMX is applied at its time even when a slow request held the thread.
    void step(ConverterRun& converter);
    // When the run ends: the last levels go out if they have not yet (a change within 23 ms of
    // the last packet waits for the next step, which may not come).
    void finish(ConverterRun& converter);
    bool any() const { return receiver || sender || faders_; }
    // Say that levels will come from `setLevels`.
    void useFaders() { faders_ = true; }
    // Two sACN sources at the priority followed, as the last step found them.
    std::optional<SacnSources::Conflict> sacnConflict() const { return sources_.conflict(); }

private:
    void send(const DmxChannels& levels, Clock::TimePoint now);

    Clock& clock_;
    bool faders_ = false;
    std::mutex mutex_;
    std::optional<std::vector<std::uint8_t>> pending_;
    SacnSources sources_;
    std::uint64_t applied_ = 0; // the generation of the sources' levels taken in
    bool receiving_ = false;
    DmxChannels lastSent_{};
    // When levels last went out; nothing before the first packet, which goes at once.
    std::optional<Clock::TimePoint> sentAt_;
};

} // namespace telvan

/*
 * Moves DMX between a ConverterRun and its sources and outputs on each step. Fader levels queued
 * from another thread are taken in first, then sACN arrivals, and then the converter's channels go
 * to the sender. finish flushes a last change when the run ends.
 */
#include "bus/DmxExchange.h"

namespace telvan {

void DmxExchange::setLevels(std::vector<std::uint8_t> levels)
{
    const std::lock_guard lock(mutex_);
    pending_ = std::move(levels);
}

void DmxExchange::step(ConverterRun& converter)
{
    const Clock::TimePoint now = clock_.now();
    if (faders_) {
        std::optional<std::vector<std::uint8_t>> levels;
        {
            const std::lock_guard lock(mutex_);
            // Swapping leaves pending_ empty, so each batch of fader levels is taken in once, and
            // the lock is held only for the swap.
            levels.swap(pending_);
        }
        if (levels)
            converter.receiveDmx(*levels);
    }
    if (receiver) {
        for (const SacnReceiver::Arrival& arrival : receiver->receive())
            sources_.take(arrival.packet, arrival.at);
        sources_.expire(now);
        if (sources_.live()) {
            // Levels go in only when the sources' generation moved or DMX just came back; a loss
            // calls loseDmx once.
            if (sources_.generation() != applied_ || !receiving_)
                converter.receiveDmx(sources_.levels());
            receiving_ = true;
        } else if (receiving_) {
            converter.loseDmx();
            receiving_ = false;
        }
        applied_ = sources_.generation();
    }
    if (sender) {
        const DmxChannels levels = converter.dmx();
        // A send is due when none was sent yet, after a second, or on a change at least 23 ms
        // after the last send.
        if (!sentAt_ || now - *sentAt_ >= std::chrono::seconds(1) ||
            (levels != lastSent_ && now - *sentAt_ >= std::chrono::milliseconds(23)))
            send(levels, now);
    }
}

void DmxExchange::finish(ConverterRun& converter)
{
    if (!sender)
        return;
    const DmxChannels levels = converter.dmx();
    if (levels != lastSent_)
        send(levels, clock_.now());
}

void DmxExchange::send(const DmxChannels& levels, Clock::TimePoint now)
{
    sender->send(levels);
    lastSent_ = levels;
    sentAt_ = now;
}

} // namespace telvan

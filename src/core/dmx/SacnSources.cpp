#include "dmx/SacnSources.h"

#include <algorithm>

namespace telvan {

namespace {

constexpr int kHighestPriority = 200;

} // namespace

bool SacnSources::take(const e131::DataPacket& packet, Clock::time_point at)
{
    if (packet.priority > kHighestPriority || packet.startCode != 0 ||
        (packet.options & e131::kPreviewData))
        return false;
    auto source = std::find_if(sources_.begin(), sources_.end(),
                               [&](const Source& known) { return known.cid == packet.cid; });
    if (source != sources_.end()) {
        const auto difference = static_cast<std::int8_t>(packet.sequence - source->sequence);
        if (difference <= 0 && difference > -20)
            return false;
    }
    if (packet.options & e131::kStreamTerminated) {
        if (source != sources_.end()) {
            const auto index = static_cast<std::size_t>(source - sources_.begin());
            sources_.erase(source);
            if (followed_ && *followed_ > index)
                --*followed_;
            else if (followed_ == index)
                followed_.reset();
            follow();
        }
        return false;
    }
    if (source == sources_.end()) {
        Source added;
        added.cid = packet.cid;
        sources_.push_back(std::move(added));
        source = std::prev(sources_.end());
    }
    source->name = packet.sourceName;
    source->priority = packet.priority;
    source->sequence = packet.sequence;
    source->lastAt = at;
    source->levels = packet.levels;
    follow();
    if (followed_ == static_cast<std::size_t>(source - sources_.begin()))
        ++generation_;
    return true;
}

void SacnSources::expire(Clock::time_point now)
{
    const std::optional<std::array<std::uint8_t, 16>> followedCid =
        followed_ ? std::optional(sources_[*followed_].cid) : std::nullopt;
    const auto stopped = std::erase_if(sources_, [&](const Source& source) {
        return now - source.lastAt > e131::kNetworkDataLossTime;
    });
    if (stopped == 0)
        return;
    followed_.reset();
    for (std::size_t index = 0; followedCid && index < sources_.size(); ++index)
        if (sources_[index].cid == *followedCid)
            followed_ = index;
    follow();
}

void SacnSources::follow()
{
    if (sources_.empty()) {
        if (followed_)
            ++generation_;
        followed_.reset();
        return;
    }
    const int best =
        std::max_element(sources_.begin(), sources_.end(), [](const Source& a, const Source& b) {
            return a.priority < b.priority;
        })->priority;
    if (followed_ && sources_[*followed_].priority == best)
        return;
    for (std::size_t index = 0; index < sources_.size(); ++index)
        if (sources_[index].priority == best) {
            followed_ = index;
            ++generation_;
            return;
        }
}

std::span<const std::uint8_t> SacnSources::levels() const
{
    if (!followed_)
        return {};
    return sources_[*followed_].levels;
}

std::optional<SacnSources::Conflict> SacnSources::conflict() const
{
    if (!followed_)
        return std::nullopt;
    const Source& kept = sources_[*followed_];
    for (std::size_t index = 0; index < sources_.size(); ++index)
        if (index != *followed_ && sources_[index].priority == kept.priority)
            return Conflict{kept.name, sources_[index].name, kept.priority};
    return std::nullopt;
}

} // namespace telvan

/*
 * Tracks every sender of one universe by CID in a list kept in first-sent order. take and expire
 * change that list and then call follow, which keeps the followed CID on a source of the highest
 * priority; live, levels and conflict all look the source up by that CID, and generation counts
 * each change to it or its levels.
 */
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
        // The 8-bit difference is read as signed: last 250 and new 240 give -10 and are dropped,
        // while last 250 and new 5 give 11 after wrapping and are taken.
        const auto difference = static_cast<std::int8_t>(packet.sequence - source->sequence);
        if (difference <= 0 && difference > -20)
            return false;
    }
    // Checked after the sequence test, so a stale terminate is ignored; a terminate from an
    // unknown source adds nothing.
    if (packet.options & e131::kStreamTerminated) {
        if (source != sources_.end()) {
            sources_.erase(source);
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
    // The levels exposed changed only when this packet came from the followed source.
    if (followed_ == source->cid)
        ++generation_;
    return true;
}

void SacnSources::expire(Clock::time_point now)
{
    if (std::erase_if(sources_, [&](const Source& source) {
            // More than 2.5 s without a packet removes a source; follow runs only when one was
            // removed.
            return now - source.lastAt > e131::kNetworkDataLossTime;
        }) > 0)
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
    // A source that already holds the top priority is kept even when an earlier one shares it.
    if (const Source* kept = followedSource(); kept && kept->priority == best)
        return;
    followed_ = std::find_if(sources_.begin(), sources_.end(), [&](const Source& source) {
                    return source.priority == best;
                })->cid;
    ++generation_;
}

const SacnSources::Source* SacnSources::followedSource() const
{
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const Source& source) { return source.cid == followed_; });
    return found == sources_.end() ? nullptr : &*found;
}

bool SacnSources::live() const
{
    return followedSource() != nullptr;
}

std::span<const std::uint8_t> SacnSources::levels() const
{
    const Source* kept = followedSource();
    return kept ? std::span<const std::uint8_t>(kept->levels) : std::span<const std::uint8_t>();
}

std::optional<SacnSources::Conflict> SacnSources::conflict() const
{
    const Source* kept = followedSource();
    if (!kept)
        return std::nullopt;
    for (const Source& other : sources_)
        if (&other != kept && other.priority == kept->priority)
            return Conflict{kept->name, other.name, kept->priority};
    return std::nullopt;
}

} // namespace telvan

#pragma once
// The sources of one sACN universe as a receiver of ANSI E1.31-2018 follows them: each source (its
// CID) with its own sequence numbers, priority and data loss time; the levels of the source of
// the highest priority are the universe's.
//
// - A packet whose sequence number is not newer than its source's last (6.7.2: a difference from
//   -19 to 0) is discarded, as is one whose priority lies above 200 (6.2.3), preview data
//   (6.2.6) and any start code but 0.
// - A source that has sent nothing for the network data loss time (6.7.1) has stopped; one that
//   sets Stream_Terminated (6.2.6) has stopped at once.
// - Of two sources at the highest priority, the one followed first is kept until it stops (no
//   flicker between them); that two share it is said.
#include "dmx/E131.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan {

class SacnSources
{
public:
    using Clock = std::chrono::steady_clock;

    // Two sources that send the universe at one priority.
    struct Conflict
    {
        std::string kept;
        std::string other;
        int priority = 0;
        bool operator==(const Conflict&) const = default;
    };

    // Takes a packet of the universe that arrived at `at`; false when it is discarded.
    bool take(const e131::DataPacket& packet, Clock::time_point at);
    // Forgets the sources that have sent nothing for the loss time by `now`.
    void expire(Clock::time_point now);

    // Whether any source is sending the universe.
    bool live() const;
    // The levels of the source followed; empty when none is.
    std::span<const std::uint8_t> levels() const;
    // Changes each time the levels followed may have changed.
    std::uint64_t generation() const { return generation_; }
    std::optional<Conflict> conflict() const;

private:
    struct Source
    {
        std::array<std::uint8_t, 16> cid{};
        std::string name;
        int priority = 0;
        std::uint8_t sequence = 0;
        Clock::time_point lastAt;
        std::vector<std::uint8_t> levels;
    };
    // Follows the first source of the highest priority unless the one followed has it.
    void follow();
    const Source* followedSource() const;

    std::vector<Source> sources_;                          // in the order they first sent
    std::optional<std::array<std::uint8_t, 16>> followed_; // its CID
    std::uint64_t generation_ = 0;
};

} // namespace telvan

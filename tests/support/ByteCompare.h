/*
 * Walks both images up to the shorter length, counting every differing byte but writing only the
 * first 64 as lines, then adds a size line when the lengths differ. Success needs both no
 * differing byte and equal sizes.
 */
#pragma once
// Compares two byte images and names every differing byte as "offset: expected != actual".
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>

namespace telvan::test {

inline ::testing::AssertionResult bytesEqual(std::span<const std::uint8_t> expected,
                                             std::span<const std::uint8_t> actual)
{
    std::ostringstream differences;
    int shown = 0;
    int count = 0;
    for (std::size_t offset = 0; offset < std::min(expected.size(), actual.size()); ++offset) {
        if (expected[offset] == actual[offset])
            continue;
        ++count;
        // The post-increment runs for every difference, so 100 differing bytes report "100 bytes
        // differ" with exactly 64 offset lines.
        if (shown++ < 64)
            differences << "\n  " << offset << ": " << int(expected[offset])
                        << " != " << int(actual[offset]);
    }
    if (expected.size() != actual.size())
        differences << "\n  size: " << expected.size() << " != " << actual.size();
    // A shorter image that matches the other's start still fails, with count 0 and only the size
    // line.
    if (count == 0 && expected.size() == actual.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " bytes differ (offset: expected != actual)" << differences.str();
}

} // namespace telvan::test

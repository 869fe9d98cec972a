#pragma once
// Problems as the user reads them with the built-in English texts, for tests that pin texts.
#include "lang/Problem.h"

#include <optional>
#include <string>
#include <vector>

namespace telvan::test {

inline std::optional<std::string> described(const std::optional<Problem>& problem)
{
    if (!problem)
        return std::nullopt;
    return describe(*problem, builtInTexts());
}

inline std::vector<std::string> described(const std::vector<Problem>& problems)
{
    std::vector<std::string> texts;
    for (const Problem& problem : problems)
        texts.push_back(describe(problem, builtInTexts()));
    return texts;
}

// The number of the problem's message; nothing when there is no problem.
inline std::optional<int> messageNumber(const std::optional<Problem>& problem)
{
    if (!problem)
        return std::nullopt;
    return static_cast<int>(problem->message);
}

} // namespace telvan::test

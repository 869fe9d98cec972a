#pragma once
#include "lang/Problem.h"

#include <stdexcept>

namespace telvan {

// Ends an image build with the problem that stopped it.
class BuildError : public std::runtime_error
{
public:
    explicit BuildError(Problem problem)
        : std::runtime_error("image build stopped"), problem_(std::move(problem))
    {}
    const Problem& problem() const { return problem_; }

private:
    Problem problem_;
};

} // namespace telvan

#pragma once
#include <stdexcept>
#include <string>

namespace telvan {

// Ends an image build; its text is shown to the user.
class BuildError : public std::runtime_error
{
public:
    explicit BuildError(const std::string& text) : std::runtime_error(text) {}
};

} // namespace telvan

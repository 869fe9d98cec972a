#pragma once
// The one way every window talks to the user in a message box.
#include <string>

namespace telvan {

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // An error box with one OK button.
    virtual void error(const std::string& text) = 0;
    // A warning box with one OK button.
    virtual void warning(const std::string& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool question(const std::string& text) = 0;
};

} // namespace telvan

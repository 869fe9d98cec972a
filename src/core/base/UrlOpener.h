#pragma once
#include <string>

namespace telvan {

// Opens a web address in the user's default browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& url) = 0;
};

} // namespace telvan

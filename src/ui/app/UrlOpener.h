#pragma once
#include <string>

namespace telvan {

// Opens a web address in the user's default browser, or a folder in the file manager.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // False when nothing on the system could open it (no browser, no file manager).
    virtual bool open(const std::string& url) = 0;
};

} // namespace telvan

/*
 * Implements UrlOpener with Qt's desktop services.
 */
#pragma once
#include "app/UrlOpener.h"

namespace telvan {

class QtUrlOpener : public UrlOpener
{
public:
    bool open(const std::string& url) override;
};

} // namespace telvan

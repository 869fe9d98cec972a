#pragma once
// The platform services that windows reach through interfaces, so tests can stand in for them.
#include "app/MessageBoxes.h"
#include "app/UrlOpener.h"

namespace telvan {

struct Services
{
    MessageBoxes& boxes;
    UrlOpener& urlOpener;
};

} // namespace telvan

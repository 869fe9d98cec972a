#pragma once
// The platform services that windows reach through interfaces, so tests can stand in for them.
#include "app/MessageBoxes.h"
#include "app/UrlOpener.h"
#include "base/Clock.h"
#include "options/HttpGet.h"
#include "system/IcmpEchoClient.h"
#include "system/ProgramRunner.h"

namespace telvan {

struct Services
{
    MessageBoxes& boxes;
    UrlOpener& urlOpener;
    IcmpEchoClient& echoClient;
    ProgramRunner& programRunner;
    Clock& clock;
    HttpGet& http;
};

} // namespace telvan

#pragma once
// A probe from the line to its figures, written once for the window and the command line: the
// line opened with the configuration's settings, every rule once, the line freed, and the pass
// set beside the timing model's figure.
#include "bus/ModbusProbe.h"
#include "bus/ProbeReport.h"

#include <optional>
#include <stop_token>

namespace telvan {

struct ProbeSessionResult
{
    // The line could not be opened: nothing was sent.
    std::optional<PortOpenFailure> failure;
    ProbePass pass;
    ProbeEstimate estimate;
};

ProbeSessionResult probeSession(const ProbeEndpoint& endpoint, const CommParameters& parameters,
                                const AccessTables& tables, AccessTableKind kind,
                                const std::vector<ProbeRule>& rules, const ProbeOptions& options,
                                std::stop_token stop, const ProbeProgress& progress = {});

} // namespace telvan

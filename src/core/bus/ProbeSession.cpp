/*
 * Opens the line with the configuration's settings, runs the pass, frees the line and then
 * computes the timing estimate. When the line cannot be opened the result holds only the failure.
 */
#include "bus/ProbeSession.h"

namespace telvan {

ProbeSessionResult probeSession(const ProbeEndpoint& endpoint, const CommParameters& parameters,
                                const AccessTables& tables, AccessTableKind kind,
                                const std::vector<ProbeRule>& rules, const ProbeOptions& options,
                                std::stop_token stop, const ProbeProgress& progress)
{
    ProbeSessionResult result;
    PortOpenFailure failure;
    std::unique_ptr<ModbusLink> link = ModbusLink::open(endpoint, parameters, failure);
    if (!link) {
        // Nothing was sent, so the pass and the estimate keep their defaults.
        result.failure = failure;
        return result;
    }
    result.pass = runProbe(*link, rules, options, stop, progress);
    link.reset(); // the port is free again before anyone hears that the pass ended
    result.estimate = probeEstimate(parameters, tables, kind, rules, result.pass);
    return result;
}

} // namespace telvan

#pragma once
// A probe pass or a bench run as the evidence the configuration keeps of it.
#include "bus/ConverterRun.h"
#include "bus/ProbeReport.h"
#include "model/Configuration.h"
#include "update/Evidence.h"

#include <string>
#include <vector>

namespace telvan {

// Where a session ran, for the record: "/dev/ttyUSB0 (9600 baud, EVEN, 1 stop bit, time-out
// 1000 ms)", "192.168.0.20:502 (Modbus TCP)", "127.0.0.1:1502 (the simulated slaves)".
std::string evidenceLine(const ProbeEndpoint& endpoint, bool simulated,
                         const CommParameters& parameters, const LangStrings& strings);

// The configuration whose images a record names: the one saved in `folder` when `used` runs the
// same tables (the saved images are those probed), otherwise `used` itself.
Configuration configurationNamed(const std::filesystem::path& folder, const Configuration& used);

// The pass over `rules` (the probe's) on `line`, for `configuration` as it was probed; its
// images' checksums are the configuration's own.
Evidence probeEvidence(const Configuration& configuration, const std::vector<ProbeRule>& rules,
                       const ProbePass& pass, const ProbeEstimate& estimate, bool tcp,
                       const std::string& line, const LangStrings& strings);

// What `run` counted of each rule on `line`, with its first pass beside the timing model's
// `modelPassUs` (0 when the run never completed a pass).
Evidence runEvidence(const Configuration& configuration, const ConverterRun& run,
                     double modelPassUs, const std::string& line, const LangStrings& strings);

} // namespace telvan

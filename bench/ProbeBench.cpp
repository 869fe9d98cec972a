// One probe pass over 100 read rules against the TCP test slave on 127.0.0.1, per rule beside
// the timing model's figure for TCP (the slaves' reply delay only: no serial timing applies).
#include "bus/ProbeReport.h"

#include "ModbusTestSlave.h"

#include <benchmark/benchmark.h>

namespace {

using namespace telvan;

AccessTables hundredReadRules()
{
    AccessTables tables = blankAccessTables();
    for (int row = 1; row <= 100; ++row) {
        const auto set = [&](const char* attribute, const std::string& text) {
            tables.read.set(accessColumnOf(AccessTableKind::Read, attribute), row, text);
        };
        set(access::kSlaveId, "1");
        set(access::kType, row % 4 == 0 ? "Coil Status" : "Holding Register");
        set(access::kAddress, std::to_string(row % 50));
        set(access::kNPoint, row % 4 == 0 ? "16" : "4");
        set(access::kPollTime, "1000");
        set(access::kMaxError, "0");
        set(access::kPosition, std::to_string(row * 8));
        set(access::kBit, "0");
    }
    return tables;
}

void BM_ProbePassOver100ReadRulesTcp(benchmark::State& state)
{
    const auto slave = test::ModbusTestSlave::tcp(1);
    const AccessTables tables = hundredReadRules();
    const std::vector<ProbeRule> rules = probeRules(tables.read, AccessTableKind::Read);
    const CommParameters parameters;
    PortOpenFailure failure;
    const auto link =
        ModbusLink::open({.host = "127.0.0.1", .tcpPort = slave->port()}, parameters, failure);
    if (!link) {
        state.SkipWithError(failure.detail.c_str());
        return;
    }
    ProbePass pass;
    for (auto _ : state) {
        pass = runProbe(*link, rules, {}, {});
        if (pass.answered != 100)
            state.SkipWithError("a rule was not answered");
        benchmark::DoNotOptimize(pass.readArea);
    }
    state.counters["rules"] = static_cast<double>(rules.size());
    state.counters["us_per_rule"] =
        static_cast<double>(pass.passUs) / static_cast<double>(rules.size());
    // The one timing model's figure for the configuration's serial line (115200 baud), without
    // the cyclic delay the probe does not wait.
    state.counters["model_serial_115200_us_per_rule"] =
        probeEstimate(parameters, tables, AccessTableKind::Read, rules, pass).withoutDelayUs /
        static_cast<double>(rules.size());
}
BENCHMARK(BM_ProbePassOver100ReadRulesTcp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The bus tools' figures. Requests served per second over Modbus TCP on 127.0.0.1: the simulated
// slaves of 100 rules (slaves 1 to 100, 125 holding registers each) beside libmodbus' own server
// loop answering the same requests from one mapping, the floor on this machine. One master reads
// 125 registers from each slave in turn.
#include "bus/ConverterRun.h"
#include "bus/SlaveServer.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace telvan;

Configuration hundredSlaves()
{
    // 100 Read rules, one per slave ID 1..100, each reading 125 holding registers starting at
    // address 0.
    AccessTables tables = blankAccessTables();
    for (int row = 1; row <= 100; ++row) {
        const auto set = [&](const char* attribute, const std::string& text) {
            tables.read.set(accessColumnOf(AccessTableKind::Read, attribute), row, text);
        };
        set(access::kSlaveId, std::to_string(row));
        set(access::kType, "Holding Register");
        set(access::kAddress, "0");
        set(access::kNPoint, "125");
        set(access::kPollTime, "1000");
        set(access::kMaxError, "0");
        set(access::kPosition, "0");
        set(access::kBit, "0");
    }
    // The parameters and the Write table are left empty; only the Read table is given.
    return configurationOf({}, std::move(tables), {});
}

void readEverySlave(benchmark::State& state, int port)
{
    // A single master connects once and sends every request of the run over that one connection.
    modbus_t* master = modbus_new_tcp("127.0.0.1", port);
    if (modbus_connect(master) == -1) {
        state.SkipWithError("cannot connect");
        modbus_free(master);
        return;
    }
    std::uint16_t registers[125];
    int slave = 0;
    for (auto _ : state) {
        // (slave % 100) + 1 cycles through slave IDs 1..100. Iteration 0 asks slave 1, iteration
        // 99 asks slave 100, and iteration 100 asks slave 1 again.
        modbus_set_slave(master, slave % 100 + 1);
        // Any reply other than exactly 125 registers ends the loop with an error.
        if (modbus_read_registers(master, 0, 125, registers) != 125) {
            state.SkipWithError("a read failed");
            break;
        }
        ++slave;
    }
    // One item per request, so the report shows requests served per second.
    state.SetItemsProcessed(state.iterations());
    modbus_close(master);
    modbus_free(master);
}

void BM_SimulatedSlavesOverTcp(benchmark::State& state)
{
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server =
        SlaveServer::start(SimulatedSlaves::fromConfiguration(hundredSlaves()),
                           {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    if (!server) {
        state.SkipWithError("cannot listen");
        return;
    }
    readEverySlave(state, server->tcpPort());
}
BENCHMARK(BM_SimulatedSlavesOverTcp)->UseRealTime();

// libmodbus' server loop as its examples write it: receive, then reply from the mapping.
void BM_LibmodbusServerLoopOverTcp(benchmark::State& state)
{
    modbus_t* context = modbus_new_tcp("127.0.0.1", 0);
    // One mapping with 125 holding registers, which answers every slave ID the master asks for.
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, 125, 0);
    const int listening = modbus_tcp_listen(context, 1);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Reads back the port the system chose for the listening socket.
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    std::jthread loop([&](std::stop_token stop) {
        int socket = listening;
        // Accepts the single master connection before the loop starts serving requests.
        modbus_tcp_accept(context, &socket);
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!stop.stop_requested()) {
            pollfd ready = {modbus_get_socket(context), POLLIN, 0};
            // The 50 ms poll limit means the stop request is checked at least every 50 ms, even
            // while no request arrives.
            if (poll(&ready, 1, 50) <= 0)
                continue;
            const int received = modbus_receive(context, query);
            // A receive error ends the loop. Only a positive length gets a reply.
            if (received == -1)
                break;
            if (received > 0)
                modbus_reply(context, query, received, mapping);
        }
    });
    readEverySlave(state, ntohs(address.sin_port));
    // Stop is requested, and the thread joined, before the context and the mapping are freed, so
    // the loop never uses them after release.
    loop.request_stop();
    loop.join();
    modbus_close(context);
    close(listening);
    modbus_mapping_free(mapping);
    modbus_free(context);
}
BENCHMARK(BM_LibmodbusServerLoopOverTcp)->UseRealTime();

} // namespace

namespace {

// The run's own CPU time (its thread's, the slaves served on another) while 512 rules, a full
// table, are polled at 100 requests a second in all: each every 5.12 s, one request every 10 ms.
void BM_RunSchedulerAt512Rules(benchmark::State& state)
{
    AccessTables tables = blankAccessTables();
    // 512 rules spread over slaves 1..100. Each rule polls every 5120 ms, so together they make
    // 512 / 5.12 = 100 requests a second.
    for (int row = 1; row <= 512; ++row) {
        const auto set = [&](const char* attribute, const std::string& text) {
            tables.read.set(accessColumnOf(AccessTableKind::Read, attribute), row, text);
        };
        set(access::kSlaveId, std::to_string(row % 100 + 1));
        set(access::kType, "Holding Register");
        set(access::kAddress, std::to_string(row));
        set(access::kNPoint, "1");
        set(access::kPollTime, "5120");
        set(access::kMaxError, "0");
        set(access::kPosition, std::to_string(row * 2 % 1500));
        set(access::kBit, "0");
    }
    // The cyclic delay is set to 0, so it adds no wait between requests.
    const CommParameters parameters{.cyclicDelay = "0"};
    const Configuration configuration = configurationOf(parameters, std::move(tables), {});
    PortOpenFailure failure;
    const std::unique_ptr<SlaveServer> server =
        SlaveServer::start(SimulatedSlaves::fromConfiguration(configuration),
                           {.tcpHost = "127.0.0.1", .tcpPort = 0}, {}, failure);
    // The link is opened only if the server started. Either failure skips the benchmark.
    std::unique_ptr<ModbusLink> link =
        server ? ModbusLink::open({.host = "127.0.0.1", .tcpPort = server->tcpPort()}, parameters,
                                  failure)
               : nullptr;
    if (!link) {
        state.SkipWithError("cannot serve or connect");
        return;
    }
    SystemClock systemClock;
    for (auto _ : state) {
        ConverterRun run(configuration, false, systemClock);
        std::stop_source stop;
        int seconds = 0;
        timespec before{}, after{};
        // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time. The slaves run on another
        // thread, so their work is excluded.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        // The callback counts its own calls and requests a stop on the fifth. The figures below
        // divide by 5.0, treating those calls as seconds.
        run.run(*link, stop.get_token(), [&] {
            if (++seconds == 5)
                stop.request_stop();
        });
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        // Seconds and nanoseconds are combined into a single number of seconds, so a negative
        // nanosecond difference still gives the right total.
        const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                           static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
        int requests = 0;
        // Adds up the requests sent by every rule during the run.
        for (const RunRuleStats& stats : run.stats())
            requests += stats.requests;
        state.counters["cpu_share_of_one_core"] = cpu / 5.0;
        state.counters["requests_per_second"] = requests / 5.0;
    }
}
// A single iteration of about five seconds, reported in seconds of real time.
BENCHMARK(BM_RunSchedulerAt512Rules)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

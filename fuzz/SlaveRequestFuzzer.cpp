// Bytes from a master as the simulated slaves take them off the line: Modbus TCP frames, or RTU
// frames cut by their length and by the silence; the first byte picks which.
#include "bus/SimulatedSlaves.h"

#include <cstdlib>

namespace {

telvan::Configuration plant()
{
    using telvan::AccessTableKind;
    telvan::AccessTables tables = telvan::blankAccessTables();
    const char* rules[][5] = {{"1", "Holding Register", "100", "10", "0"},
                              {"1", "Holding Register", "105", "20", "20"},
                              {"17", "Coil Status", "0", "12", "40"},
                              {"5", "Input Register", "30001", "2", "60"},
                              {"2", "Input Status", "7", "9", "70"}};
    for (int kind = 0; kind < 2; ++kind) {
        const auto table = kind == 0 ? AccessTableKind::Read : AccessTableKind::Write;
        for (int row = 1; const auto& rule : rules) {
            const auto set = [&](const char* attribute, const char* text) {
                tables.table(table).set(telvan::accessColumnOf(table, attribute), row, text);
            };
            if (table == AccessTableKind::Write && row > 3)
                break;
            set(telvan::access::kSlaveId, rule[0]);
            set(telvan::access::kType, rule[1]);
            set(telvan::access::kAddress, rule[2]);
            set(telvan::access::kNPoint, rule[3]);
            set(telvan::access::kPosition, rule[4]);
            set(telvan::access::kBit, "0");
            set(telvan::access::kPollTime, "100");
            set(telvan::access::kMaxError, "0");
            if (table == AccessTableKind::Write)
                set(telvan::access::kOnChange, "Y");
            ++row;
        }
    }
    return telvan::configurationOf({}, std::move(tables), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static telvan::SimulatedSlaves slaves = [] {
        telvan::SimulatedSlaves made = telvan::SimulatedSlaves::fromConfiguration(plant());
        made.setFaults({.silent = {2}, .exceptions = {{5, 4}}});
        return made;
    }();
    std::vector<std::uint8_t> received(data + 1, data + size);
    std::vector<std::pair<std::vector<std::uint8_t>, telvan::ServedRequest>> replies;
    if (data[0] & 1) {
        slaves.answerTcp(received, replies);
        for (const auto& [reply, served] : replies)
            if (reply.size() < 9 ||
                static_cast<std::size_t>((reply[4] << 8) | reply[5]) + 6 != reply.size())
                std::abort();
    } else {
        slaves.answerRtu(received, true, {17}, replies);
        if (!received.empty())
            std::abort(); // the silence ends every frame
    }
    if ((data[0] & 2) != 0)
        slaves.tick();
    return 0;
}

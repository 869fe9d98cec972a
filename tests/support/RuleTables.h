#pragma once
// Access tables for the bus tests: rules given by their few fields that matter, the rest as a
// saved rule holds them (poll time 1000 ms, Max Error 0, On Change off).
#include "files/ModbusAccessFile.h"

#include <initializer_list>
#include <string>

namespace telvan::test {

struct RuleCells
{
    const char* slave;
    const char* type;
    const char* address;
    const char* nPoint;
    const char* position;
    const char* startBit = "0";
    const char* swap = "N";
};

inline CellTable ruleTable(AccessTableKind kind, std::initializer_list<RuleCells> rules)
{
    CellTable table = blankAccessTable(kind);
    int row = 1;
    for (const RuleCells& rule : rules) {
        const auto set = [&](const char* attribute, const char* text) {
            table.set(accessColumnOf(kind, attribute), row, text);
        };
        set(access::kSlaveId, rule.slave);
        set(access::kType, rule.type);
        set(access::kAddress, rule.address);
        set(access::kNPoint, rule.nPoint);
        set(access::kPosition, rule.position);
        set(access::kBit, rule.startBit);
        set(access::kSwap, rule.swap);
        set(access::kPollTime, "1000");
        set(access::kMaxError, "0");
        if (kind == AccessTableKind::Write)
            set(access::kOnChange, "N");
        ++row;
    }
    return table;
}

// One cell of a rule, by its attribute's name.
inline void setRuleCell(CellTable& table, AccessTableKind kind, int row, const char* attribute,
                        const char* text)
{
    table.set(accessColumnOf(kind, attribute), row, text);
}

// A line for runs on 127.0.0.1: 16 DMX channels in `dmxDirection` (1 output, 0 input), a reply
// time-out of 100 ms and no cyclic delay.
inline CommParameters fastTestLine(int dmxDirection)
{
    CommParameters parameters;
    parameters.dmxDirection = dmxDirection;
    parameters.dmxChannels = "16";
    parameters.timeout = "100";
    parameters.cyclicDelay = "0";
    return parameters;
}

// One enabled rule as ModbusM_SetAccess.xml holds it (a Write rule with On Change on).
inline std::string ruleXml(const char* slave, const char* type, const char* address,
                           const char* points, const char* position, bool write = false)
{
    return std::string("<row Enable=\"Y\" Slave_ID=\"") + slave + "\" Type=\"" + type +
           "\" Address=\"" + address + "\" NPoint=\"" + points + "\" PollTime=\"100\" " +
           (write ? "OnChange=\"Y\" OnCMD=\"N\" " : "") + "MaxError=\"0\" Position=\"" + position +
           "\" Bit=\"0\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"m\"/>";
}

} // namespace telvan::test

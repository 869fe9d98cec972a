/*
 * Builds one configuration for the slave fuzzers to serve. The read table gets all five rules and
 * the write table only the first three, each written on rows from 1 upward with the same poll, bit
 * and error settings. Write rules are also marked on change. Slave 1's two holding register rules
 * cover 100 to 109 and 105 to 124, so they share 105 to 109.
 */
#pragma once
// The slaves the fuzz targets of the simulated slaves serve: register, coil, input register and
// discrete input rules of both tables, over slaves 1, 2, 5 and 17.
#include "model/Configuration.h"

namespace telvan::fuzz {

inline telvan::Configuration plant()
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
        // The row counter starts again at 1 for each table and is captured by reference in set, so
        // each cell lands on the rule's own row.
        for (int row = 1; const auto& rule : rules) {
            const auto set = [&](const char* attribute, const char* text) {
                tables.table(table).set(telvan::accessColumnOf(table, attribute), row, text);
            };
            // After three write rules the row is 4, so slaves 5 and 2 are served from the read
            // table only.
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
    // Only the access tables are filled; the other two arguments are default-built.
    return telvan::configurationOf({}, std::move(tables), {});
}

} // namespace telvan::fuzz

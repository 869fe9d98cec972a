// A slave profile's bytes as the profile list, telvan-cli profile and Insert profile read them,
// placed into a table that holds one rule: the first byte picks the table. Wherever the first
// free run is said to be, the rows placed there overlap no rule.
#include "profile/ProfilePlacement.h"

#include "files/ModbusAccessNames.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace telvan;
    if (size == 0)
        return 0;
    const AccessTableKind kind = data[0] % 2 == 0 ? AccessTableKind::Read : AccessTableKind::Write;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const SlaveProfile profile = readSlaveProfile(bytes, kind);
    if (profile.name.size() > 1024 || profile.model.size() > 1024)
        std::abort();

    AccessTables tables = blankAccessTables();
    CellTable& table = tables.table(kind);
    for (const auto& [attribute, text] :
         {std::pair{access::kSlaveId, "1"}, {access::kType, "Holding Register"},
          {access::kAddress, "0"}, {access::kNPoint, "2"}, {access::kPollTime, "1000"},
          {access::kMaxError, "3"}, {access::kPosition, "10"}})
        table.set(accessColumnOf(kind, attribute), 1, text);

    const std::optional<int> free = firstFreeByte(table, kind, profile);
    const ProfilePlacement placement = placeProfile(tables, kind, profile, "2", free.value_or(0));
    if (free)
        for (const Problem& refusal : placement.refusals)
            if (refusal.otherRow != 0)
                std::abort();
    if (placement.placed() &&
        accessRuleCount(placement.tables.table(kind), kind) !=
            1 + static_cast<int>(profile.rows.rows.size()))
        std::abort();
    return 0;
}

// A spreadsheet's bytes imported into a table, as the editors' and telvan-cli's import reads
// them; the first byte picks the table (Read, Write or DMX defaults).
#include "exchange/CsvTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const telvan::LangStrings& strings = telvan::builtInTexts();
    const auto kind = static_cast<telvan::CsvTableKind>(data[0] % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const telvan::CsvImport import = telvan::parseTableCsv(bytes, kind, 512);
    telvan::importReport(import, strings);
    if (!import.usable())
        return 0;
    if (import.rows.size() > 512)
        std::abort();
    if (kind == telvan::CsvTableKind::Dmx) {
        const std::vector<telvan::DmxChannelRow> current(512);
        if (telvan::dmxRowsFromCsv(import, current).size() != current.size())
            std::abort();
    } else {
        const auto table = kind == telvan::CsvTableKind::Read ? telvan::AccessTableKind::Read
                                                              : telvan::AccessTableKind::Write;
        if (telvan::accessTableFromCsv(import, table).rows() != telvan::kAccessGridRows)
            std::abort();
    }
    return 0;
}

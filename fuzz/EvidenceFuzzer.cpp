// A file of a configuration's evidence folder, listed as the history lists it and read back as
// the report reads it.
#include "update/Evidence.h"

#include "FuzzFile.h"

#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path project = [] {
        const fs::path folder = telvan::fuzz::scratchFolder() / "Project";
        fs::create_directories(folder / telvan::kEvidenceFolder);
        return folder;
    }();
    {
        std::ofstream file(project / telvan::kEvidenceFolder / "20261213-101010-probe.json",
                           std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<telvan::EvidenceEntry> entries = telvan::listEvidence(project);
    if (entries.size() != 1 || entries[0].evidence.has_value() == !entries[0].damaged.empty())
        std::abort();
    if (entries[0].evidence)
        telvan::evidenceJson(*entries[0].evidence)
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}

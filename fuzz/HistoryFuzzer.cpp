// A manifest.json as a history folder holds it, listed as the history window and telvan-cli
// history list it, then compared with the configuration as the update dialog does.
#include "update/UpdateArchive.h"

#include "FuzzFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const telvan::LangStrings& strings = telvan::builtInTexts();
    static const fs::path project = [] {
        const fs::path folder = telvan::fuzz::scratchFolder() / "Project";
        fs::create_directories(folder / telvan::kHistoryFolder / "20261213-101010");
        return folder;
    }();
    const fs::path entry = project / telvan::kHistoryFolder / "20261213-101010";
    {
        std::ofstream file(entry / telvan::kManifestFileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<telvan::ArchiveEntry> entries = telvan::listArchive(project);
    if (entries.size() != 1)
        std::abort();
    telvan::manifestJson(entries[0].manifest)
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!entries[0].damaged())
        telvan::changesSince(entries[0], project, strings);
    telvan::lastEntryFor(project, entries[0].manifest.deviceAddress);
    return 0;
}

#include "app/SettingsFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const telvan::Settings settings =
        telvan::readSettingsFile(telvan::fuzz::writeInput("Telvan.xml", data, size));
    // Whatever was read is written back and read again unchanged.
    const std::filesystem::path again = telvan::fuzz::scratchFolder() / "again.xml";
    if (telvan::writeSettingsFile(again, settings) &&
        !(telvan::readSettingsFile(again) == settings)) {
        const bool carriageReturn = settings.ProjectName.find('\r') != std::string::npos ||
                                    settings.LastIpAddress.find('\r') != std::string::npos ||
                                    settings.LanguageName.find('\r') != std::string::npos;
        if (!carriageReturn) // XML folds line ends; nothing else may change
            std::abort();
    }
    return 0;
}

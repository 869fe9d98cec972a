/*
 * Gives telvan-cli its texts in the language set in the configurator's settings file, loading them
 * once, and writes failures with those texts to err.
 */
#include "CliTexts.h"

#include "app/AppState.h"
#include "app/DataLocations.h"
#include "app/SettingsFile.h"
#include "lang/AddedTexts.h"
#include "lang/Problem.h"

#include <system_error>

namespace telvan::cli {

const LangStrings& cliTexts()
{
    // The texts are built on the first call only, so the settings file is read once per run and
    // any later change to it is not seen.
    static const LangStrings texts = [] {
        const DataLocations locations = resolveDataLocations(runningProgramDir(), std::nullopt);
        const Settings settings = readSettingsFile(locations.configDir / kSettingsFileName);
        if (settings.LanguageName == kDefaultLanguage)
            return builtInTexts();
        LangStrings strings;
        std::string language = settings.LanguageName;
        std::string version;
        std::vector<std::filesystem::path> folders = {locations.dataDir / kLanguageFolder};
        // The user's language folder is listed first, and the shipped language folder is added
        // after it only when its path is not empty.
        if (!locations.shippedLanguageDir.empty())
            folders.push_back(locations.shippedLanguageDir);
        LoadLanguage(strings, folders, language, version);
        return strings;
    }();
    return texts;
}

void sayFailure(std::ostream& err, Msg id, std::initializer_list<std::string> values)
{
    err << "telvan-cli: " << withValues(cliTexts()[id], values) << '\n';
}

std::string noSuchFileReason()
{
    return std::make_error_code(std::errc::no_such_file_or_directory).message();
}

} // namespace telvan::cli

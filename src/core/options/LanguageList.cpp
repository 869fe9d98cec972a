#include "options/LanguageList.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "lang/ULanguage.h"

#include <algorithm>
#include <fstream>

namespace telvan {

namespace fs = std::filesystem;

std::vector<std::string> listLanguageFiles(const fs::path& languageDir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(languageDir, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_regular_file(typeError))
            continue;
        const std::string name = pathToUtf8(entry->path().filename());
        if (name.size() <= 4 ||
            !equalsIgnoreCaseAscii(name.substr(name.size() - 4), kLanguageFileExtension))
            continue;
        if (!std::ifstream(entry->path(),
                           std::ios::binary)) // a file that cannot be read is not offered
            continue;
        names.push_back(name);
    }
    const auto upper = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return upper(x) < upper(y); });
    });
    return names;
}

int languagePageCount(int count)
{
    return (count + kLanguagesPerPage - 1) / kLanguagesPerPage;
}

fs::path languageFlag(const fs::path& languageDir, const std::string& name)
{
    const fs::path own = languageDir / pathFromUtf8(name + ".bmp");
    if (isRegularFile(own))
        return own;
    const fs::path fallback = languageDir / kDefaultFlagFile;
    return isRegularFile(fallback) ? fallback : fs::path();
}

std::string languageNameOf(const std::string& fileName)
{
    return fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

} // namespace telvan

/*
 * Finds the language files the program can offer, works out how many pages they fill, picks a flag
 * image for each and strips a file name down to its language name. Directories are searched in the
 * order given, so an earlier directory wins both for a repeated file name and for a flag.
 */
#include "options/LanguageList.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "lang/TextTable.h"

#include <algorithm>
#include <fstream>

namespace telvan {

namespace fs = std::filesystem;

std::vector<std::string> listLanguageFiles(const fs::path& languageDir)
{
    return listLanguageFiles(std::vector<fs::path>{languageDir});
}

std::vector<std::string> listLanguageFiles(const std::vector<fs::path>& languageDirs)
{
    std::vector<std::string> names;
    for (const fs::path& languageDir : languageDirs) {
        std::error_code error;
        // A directory that cannot be opened, or an error during listing, quietly ends that
        // directory's listing; the other directories are still read.
        for (fs::directory_iterator entry(languageDir, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code typeError;
            if (!entry->is_regular_file(typeError))
                continue;
            const std::string name = pathToUtf8(entry->path().filename());
            // The last four characters must match kLanguageFileExtension without regard to case,
            // and at least one character must come before them.
            if (name.size() <= 4 ||
                !equalsIgnoreCaseAscii(name.substr(name.size() - 4), kLanguageFileExtension))
                continue;
            if (!std::ifstream(entry->path(),
                               std::ios::binary)) // a file that cannot be read is not offered
                continue;
            // A file the user added under a shipped file's name stands in its place.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    const auto upper = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    // Sorting ignores ASCII case, so a name starting with a lower-case 'e' still comes after one
    // starting with 'D'.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return upper(x) < upper(y); });
    });
    return names;
}

int languagePageCount(int count)
{
    // Rounds up: one language more than a page holds needs two pages, and 0 languages need 0
    // pages.
    return (count + kLanguagesPerPage - 1) / kLanguagesPerPage;
}

fs::path languageFlag(const fs::path& languageDir, const std::string& name)
{
    return languageFlag(std::vector<fs::path>{languageDir}, name);
}

fs::path languageFlag(const std::vector<fs::path>& languageDirs, const std::string& name)
{
    // A language's own flag in any directory beats the default flag in an earlier one; an empty
    // path means neither was found.
    for (const fs::path& languageDir : languageDirs)
        if (const fs::path own = languageDir / pathFromUtf8(name + ".bmp"); isRegularFile(own))
            return own;
    for (const fs::path& languageDir : languageDirs)
        if (const fs::path fallback = languageDir / kDefaultFlagFile; isRegularFile(fallback))
            return fallback;
    return {};
}

std::string languageNameOf(const std::string& fileName)
{
    // Drops the last four characters, which is the extension as listLanguageFiles accepts it; a
    // name shorter than four characters gives empty text.
    return fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

} // namespace telvan

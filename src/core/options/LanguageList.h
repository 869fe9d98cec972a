#pragma once
// The language files offered in the options dialog, six to a page.
#include <filesystem>
#include <string>
#include <vector>

namespace telvan {

inline constexpr int kLanguagesPerPage = 6;
inline constexpr const char* kDefaultFlagFile = "DefaultFlag.bmp";

// The names of the readable regular "*.lng" files of `languageDir`, with their extension,
// sorted alphabetically without regard to letter case.
std::vector<std::string> listLanguageFiles(const std::filesystem::path& languageDir);
// The same over several folders, the first holding a name giving it.
std::vector<std::string> listLanguageFiles(const std::vector<std::filesystem::path>& languageDirs);

// (count + 5) / 6: no language file gives 0 pages.
int languagePageCount(int count);

// The flag picture of language `name`: NAME.bmp, else DefaultFlag.bmp; empty when neither exists.
std::filesystem::path languageFlag(const std::filesystem::path& languageDir,
                                   const std::string& name);
// NAME.bmp from the first folder that has it, else the first DefaultFlag.bmp.
std::filesystem::path languageFlag(const std::vector<std::filesystem::path>& languageDirs,
                                   const std::string& name);

// A file name without its last four characters (".lng").
std::string languageNameOf(const std::string& fileName);

} // namespace telvan

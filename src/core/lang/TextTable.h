#pragma once
// The numbered text table that every window takes its texts from, and the language files
// that override it.
#include "lang/MessageId.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

inline constexpr int kLangStringCount = 1500;
inline constexpr const char* kNoLanguageVersion = "NO VER.";
inline constexpr const char* kLanguageFileExtension = ".lng";
// The language of the built-in texts, and the one used when no other can be.
inline constexpr const char* kDefaultLanguage = "English";
// Language files are small; anything beyond this is not read.
inline constexpr std::size_t kMaxLanguageFileBytes = 64u * 1024u * 1024u;
// The longest text a language file can set, in bytes; the longest built-in text has 129.
inline constexpr std::size_t kMaxTextBytes = 2000;

class LangStrings
{
public:
    // Entry `index`; an index outside the table reads as a single blank.
    const std::string& operator[](int index) const;
    const std::string& operator[](Msg id) const { return (*this)[static_cast<int>(id)]; }
    // Replaces entry `index`; an index outside the table is ignored.
    void set(int index, std::string text);
    int size() const { return static_cast<int>(texts_.size()); }
    void clear() { texts_.clear(); }
    void append(std::string text) { texts_.push_back(std::move(text)); }

private:
    std::vector<std::string> texts_;
};

// Empties the table and fills it with the 1500 built-in English texts: the device's own and this
// program's added ones.
void LoadDefaultTexts(LangStrings& strings);

// The built-in English texts, loaded once: what a program without a language setting shows.
const LangStrings& builtInTexts();

// Applies the text of one language file, already decoded to UTF-8, line by line.
void ApplyLanguageText(std::string_view text, LangStrings& strings, std::string& languageVersion);

// Applies one language file; a file that cannot be read changes nothing.
void ReadLanguageFile(const std::filesystem::path& path, LangStrings& strings,
                      std::string& languageVersion);

// The complete load: defaults, then the file of `languageName` or, failing that, English.lng.
// `languageName` becomes "English" when its file is missing.
void LoadLanguage(LangStrings& strings, const std::filesystem::path& languageDir,
                  std::string& languageName, std::string& languageVersion);
// The same over several folders: a file is taken from the first folder that holds it.
void LoadLanguage(LangStrings& strings, const std::vector<std::filesystem::path>& languageDirs,
                  std::string& languageName, std::string& languageVersion);

} // namespace telvan

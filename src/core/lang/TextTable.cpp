#include "lang/TextTable.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "lang/AddedTexts.h"
#include "lang/DefaultTexts.h"
#include "lang/TextDecoding.h"

namespace telvan {

namespace {

const std::string kBlank = " ";
constexpr std::string_view kPilcrow = "\xC2\xB6"; // U+00B6, the quote sign of language files
constexpr std::string_view kRemark = "/#/";
constexpr std::string_view kVersionTag = "//VERSION";

// Start of the UTF-8 character that ends just before byte `position`.
std::size_t previousCharacterStart(std::string_view text, std::size_t position)
{
    std::size_t start = position - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

// The index of a text line: the field after "STR" up to, but not including, the character
// that stands just before the first "=". -1 when there is no "=" or the field is no number.
int textLineIndex(std::string_view line, std::size_t equals)
{
    if (equals == std::string_view::npos || equals <= 3)
        return -1;
    const std::size_t fieldEnd = previousCharacterStart(line, equals);
    if (fieldEnd <= 3)
        return -1;
    return parseIntegerOr(trimView(line.substr(3, fieldEnd - 3)), -1);
}

// The text of a text line with remarks and quotes resolved; nullopt when the line sets nothing.
std::optional<std::string> textLineText(std::string_view line, std::size_t equals)
{
    std::string_view text = trimView(line.substr(equals + 1));
    if (text.empty())
        return std::nullopt;
    if (const std::size_t remark = text.find(kRemark); remark != std::string_view::npos) {
        text = trimView(text.substr(0, remark));
        // A text that is nothing but a remark sets nothing.
        if (text.empty())
            return std::nullopt;
    }
    if (text.substr(0, kPilcrow.size()) == kPilcrow)
        text.remove_prefix(kPilcrow.size());
    if (const std::size_t quote = text.find(kPilcrow); quote != std::string_view::npos)
        text = text.substr(0, quote);
    // A window lays out every text it shows; a text far beyond any label or message is cut.
    if (text.size() > kMaxTextBytes)
        text = text.substr(0, previousCharacterStart(text, kMaxTextBytes + 1));
    return std::string(text);
}

void applyTextLine(std::string_view line, LangStrings& strings)
{
    const std::size_t equals = line.find('=');
    const int index = textLineIndex(line, equals);
    if (index < 0 || index >= kLangStringCount)
        return;
    if (std::optional<std::string> text = textLineText(line, equals))
        strings.set(index, std::move(*text));
}

} // namespace

const std::string& LangStrings::operator[](int index) const
{
    if (index < 0 || index >= size())
        return kBlank;
    return texts_[static_cast<std::size_t>(index)];
}

void LangStrings::set(int index, std::string text)
{
    if (index >= 0 && index < size())
        texts_[static_cast<std::size_t>(index)] = std::move(text);
}

void LoadDefaultTexts(LangStrings& strings)
{
    strings.clear();
    for (int index = 0; index < kLangStringCount; ++index)
        strings.append(kBlank);
    for (const DefaultText& entry : defaultTexts())
        strings.set(entry.index, entry.text);
    for (const auto& [id, text] : kAddedTexts)
        strings.set(static_cast<int>(id), std::string(text));
}

const LangStrings& builtInTexts()
{
    static const LangStrings strings = [] {
        LangStrings loaded;
        LoadDefaultTexts(loaded);
        return loaded;
    }();
    return strings;
}

void ApplyLanguageText(std::string_view text, LangStrings& strings, std::string& languageVersion)
{
    bool versionFound = false;
    for (std::string_view rawLine : splitLines(text)) {
        const std::string_view line = trimView(rawLine);
        if (line.substr(0, 3) == "STR")
            applyTextLine(line, strings);
        if (!versionFound && startsWithIgnoreCaseAscii(line, kVersionTag)) {
            languageVersion = trim(line.substr(kVersionTag.size()));
            versionFound = true;
        }
    }
}

void ReadLanguageFile(const std::filesystem::path& path, LangStrings& strings,
                      std::string& languageVersion)
{
    const FileBytes file = readRegularFile(path, kMaxLanguageFileBytes);
    if (!file)
        return;
    ApplyLanguageText(decodeTextFile(file.bytes), strings, languageVersion);
}

void LoadLanguage(LangStrings& strings, const std::filesystem::path& languageDir,
                  std::string& languageName, std::string& languageVersion)
{
    LoadLanguage(strings, std::vector<std::filesystem::path>{languageDir}, languageName,
                 languageVersion);
}

namespace {

// NAME.lng in the first folder that holds it; empty when none does.
std::filesystem::path findLanguageFile(const std::vector<std::filesystem::path>& languageDirs,
                                       const std::string& name)
{
    for (const std::filesystem::path& folder : languageDirs)
        if (const std::filesystem::path file = folder / pathFromUtf8(name + kLanguageFileExtension);
            isRegularFile(file))
            return file;
    return {};
}

} // namespace

void LoadLanguage(LangStrings& strings, const std::vector<std::filesystem::path>& languageDirs,
                  std::string& languageName, std::string& languageVersion)
{
    LoadDefaultTexts(strings);
    languageVersion = kNoLanguageVersion;
    // The name comes from the settings file: one that would leave LANGUAGE is never followed.
    if (isSafeEntryName(languageName))
        if (const std::filesystem::path chosen = findLanguageFile(languageDirs, languageName);
            !chosen.empty()) {
            ReadLanguageFile(chosen, strings, languageVersion);
            return;
        }
    languageName = kDefaultLanguage;
    if (const std::filesystem::path english = findLanguageFile(languageDirs, kDefaultLanguage);
        !english.empty())
        ReadLanguageFile(english, strings, languageVersion);
}

} // namespace telvan

// The language files that ship: each sets exactly the entries the built-in table has texts for,
// loads without touching the others, and keeps the blanks and marks that texts are joined by.
#include "lang/AddedTexts.h"
#include "lang/TextTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

namespace telvan {
namespace {

namespace fs = std::filesystem;

const fs::path kShipped = fs::path(TELVAN_SOURCE_DIR) / "data" / "LANGUAGE";

std::set<int> entriesWithText(const LangStrings& strings)
{
    std::set<int> entries;
    for (int index = 0; index < kLangStringCount; ++index)
        if (strings[index].find_first_not_of(' ') != std::string::npos)
            entries.insert(index);
    return entries;
}

std::set<int> entriesSetBy(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::regex line(R"(^(?:\xEF\xBB\xBF)?STR(\d+) = .+)");
    std::set<int> entries;
    std::smatch match;
    for (std::string text; std::getline(in, text);) {
        if (std::regex_search(text, match, line)) {
            EXPECT_TRUE(entries.insert(std::stoi(match[1])).second)
                << file.filename() << " sets entry " << match[1] << " twice";
        }
    }
    return entries;
}

TEST(ShippedLanguagesTest, EveryFileSetsEveryTextAndKeepsItsJoins)
{
    const std::set<int> expected = entriesWithText(builtInTexts());
    ASSERT_EQ(expected.size(), 559u + kAddedTexts.size());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(kShipped))
        if (entry.path().extension() == ".lng")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Deutsch", "English", "Espanol", "Francais", "Italiano"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path file = kShipped / (name + ".lng");
        EXPECT_EQ(entriesSetBy(file), expected);
        EXPECT_TRUE(fs::exists(kShipped / (name + ".bmp")));

        LangStrings loaded;
        std::string language = name;
        std::string version;
        LoadLanguage(loaded, kShipped, language, version);
        EXPECT_EQ(language, name);
        EXPECT_NE(version, "NO VER.");
        const LangStrings& english = builtInTexts();
        for (int index = 0; index < kLangStringCount; ++index) {
            const std::string& text = loaded[index];
            const std::string& original = english[index];
            if (!expected.count(index)) {
                EXPECT_EQ(text, original) << "entry " << index;
                continue;
            }
            ASSERT_FALSE(text.empty()) << "entry " << index;
            // Texts are joined with numbers and names: the blanks at either end, the "!!" of
            // the error texts and the " : " before a value stay where the English has them.
            EXPECT_EQ(text.front() == ' ', original.front() == ' ') << "entry " << index;
            EXPECT_EQ(text.back() == ' ', original.back() == ' ') << "entry " << index;
            EXPECT_EQ(text.find("!!") != std::string::npos,
                      original.find("!!") != std::string::npos)
                << "entry " << index << ": " << text;
            if (original.size() >= 3 && original.compare(original.size() - 3, 3, " : ") == 0) {
                EXPECT_TRUE(text.size() >= 3 && text.compare(text.size() - 3, 3, " : ") == 0)
                    << "entry " << index << ": " << text;
            }
        }
    }
    EXPECT_TRUE(fs::exists(kShipped / "DefaultFlag.bmp"));

    // The files are UTF-8 with a byte-order mark: accented letters arrive as written.
    LangStrings german;
    std::string language = "Deutsch", version;
    LoadLanguage(german, kShipped, language, version);
    EXPECT_EQ(german[14], "Konfigurator schlie\u00dfen");
}

} // namespace
} // namespace telvan

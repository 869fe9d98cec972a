/*
 * Decodes fuzzed bytes as a language file and applies it over the built-in texts. Afterwards the
 * table must still hold exactly its fixed number of strings.
 */
#include "lang/TextDecoding.h"
#include "lang/TextTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static telvan::LangStrings strings;
    // The built-in texts are loaded again for every input into the static table.
    telvan::LoadDefaultTexts(strings);
    std::string version;
    telvan::ApplyLanguageText(
        telvan::decodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size)),
        strings, version);
    if (strings.size() != telvan::kLangStringCount)
        std::abort();
    return 0;
}

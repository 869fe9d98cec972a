// Writes the default text table as a language file (English.lng), the reference a translator
// starts from: every entry that has a text (not only blanks), in index order, UTF-8 with a
// byte-order mark.
#include "base/ProductInfo.h"
#include "lang/TextTable.h"

#include <iostream>

int main()
{
    const telvan::LangStrings& texts = telvan::builtInTexts();
    std::cout << "\xEF\xBB\xBF//VERSION " << telvan::kPackageVersion << "\r\n"
              << "// Telvan_DMX: English, the built-in texts.\r\n"
              << "// Each line STRn = text sets entry n. A text between two pilcrows keeps its\r\n"
              << "// blanks at either end; \"/#/\" starts a remark.\r\n";
    for (int index = 0; index < telvan::kLangStringCount; ++index) {
        const std::string& text = texts[index];
        if (text.find_first_not_of(' ') == std::string::npos)
            continue;
        const bool blankAtAnEnd = text.front() == ' ' || text.back() == ' ';
        std::cout << "STR" << index << " = " << (blankAtAnEnd ? "\xC2\xB6" : "") << text
                  << (blankAtAnEnd ? "\xC2\xB6" : "") << "\r\n";
    }
    return 0;
}

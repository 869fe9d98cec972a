#pragma once

namespace telvan {

// A window that takes its texts from LangStrings again after a language change.
class LanguageAware
{
public:
    virtual ~LanguageAware() = default;
    virtual void retranslate() = 0;
};

} // namespace telvan

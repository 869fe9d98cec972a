#pragma once
// Qt's own texts (the Yes, No, Cancel and OK of message boxes, the file dialogs) in the language
// the user chose, from the system's Qt translations when they are installed.
#include <QString>
#include <QTranslator>

#include <memory>
#include <string>

namespace telvan {

// The locale of one of the shipped language files ("Deutsch" gives "de"); empty for English and
// for any other.
QString localeOfLanguage(const std::string& languageName);

class QtTranslations
{
public:
    // Replaces Qt's texts with those of `languageName`; English (or a language Qt has no
    // translation for) brings back Qt's own English. True when a translation was loaded.
    bool use(const std::string& languageName);

private:
    std::unique_ptr<QTranslator> translator_;
};

} // namespace telvan

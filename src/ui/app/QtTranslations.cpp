/*
 * Maps a language name to a Qt locale and keeps at most one translator of Qt's own texts
 * installed, replacing it on each call to use.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <array>
#include <string_view>
#include <utility>

namespace telvan {

QString localeOfLanguage(const std::string& languageName)
{
    // Names are compared exactly, so a differently spelt or accented name gives no locale.
    static constexpr std::array<std::pair<std::string_view, const char*>, 4> kLocales = {
        {{"Deutsch", "de"}, {"Francais", "fr"}, {"Italiano", "it"}, {"Espanol", "es"}}};
    for (const auto& [name, locale] : kLocales)
        if (name == languageName)
            return locale;
    return {};
}

bool QtTranslations::use(const std::string& languageName)
{
    // The old translator goes first, so an unknown language, a missing application or a failed
    // load leaves Qt's English rather than the previous language.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    const QString locale = localeOfLanguage(languageName);
    if (locale.isEmpty() || !QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    return true;
}

} // namespace telvan

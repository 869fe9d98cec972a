#pragma once
// Cells show at most a screenful of their text: laying out megabytes would freeze the window.
#include "app/UiText.h"

#include <QStyledItemDelegate>

#include <string>

namespace telvan {

inline constexpr std::size_t kMaxShownChars = 1000;

// `text` for display: cut after about kMaxShownChars at a character boundary, with an ellipsis.
inline QString shownText(const std::string& text)
{
    if (text.size() <= kMaxShownChars)
        return qs(text);
    std::size_t cut = kMaxShownChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return qs(text.substr(0, cut)) + QChar(0x2026);
}

inline QString shownText(const QString& text)
{
    if (text.size() <= static_cast<qsizetype>(kMaxShownChars))
        return text;
    return text.left(static_cast<qsizetype>(kMaxShownChars)) + QChar(0x2026);
}

// Draws cells with shownText; editing still sees the whole text.
class ShownTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return shownText(QStyledItemDelegate::displayText(value, locale));
    }
};

} // namespace telvan

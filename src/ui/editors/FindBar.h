#pragma once
// The find bar of the table editors: a text, Enter or F3 for the next cell, what the last search
// found ("not found", "continued from the top"), and Escape to put it away without closing the
// editor.
#include "lang/TextTable.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace telvan {

enum class FindResult { Found, Wrapped, NotFound };

class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(const LangStrings& strings, QWidget* parent);

    // Shows the bar with its text selected, ready for a new one.
    void open();
    QString text() const;
    void showResult(FindResult result);
    void retranslate();

signals:
    void findNext();
    // The bar was put away with Escape; the editor gives the focus back to its grid.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LangStrings& strings_;
    QLabel* label_;
    QLineEdit* text_;
    QLabel* result_;
};

} // namespace telvan

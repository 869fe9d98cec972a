/*
 * A find bar that stays hidden until open() shows it. Enter in its text field emits findNext, and
 * typing clears the last result. An event filter on the field turns Escape into hiding the bar and
 * emitting closed. The editor reads text() to search and reports back through showResult, which
 * takes its wrap and not-found texts from the language strings.
 */
#include "editors/FindBar.h"

#include "app/UiText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace telvan {

FindBar::FindBar(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), label_(new QLabel(this)), text_(new QLineEdit(this)),
      result_(new QLabel(this))
{
    setObjectName("P_Find");
    text_->setObjectName("E_Find");
    result_->setObjectName("L_FindResult");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(label_);
    layout->addWidget(text_, 1);
    layout->addWidget(result_);
    // The filter sees the field's keys before the field does, which is how Escape is caught here.
    text_->installEventFilter(this);
    connect(text_, &QLineEdit::returnPressed, this, &FindBar::findNext);
    // A result shown for the previous text would be stale once the text changes.
    connect(text_, &QLineEdit::textChanged, result_, &QLabel::clear);
    retranslate();
    hide();
}

void FindBar::open()
{
    show();
    text_->setFocus();
    text_->selectAll();
}

QString FindBar::text() const
{
    return text_->text();
}

void FindBar::showResult(FindResult result)
{
    switch (result) {
    case FindResult::Found:
        result_->clear();
        break;
    case FindResult::Wrapped:
        // Drops the red that an earlier NotFound left behind.
        result_->setStyleSheet(QString());
        result_->setText(qs(strings_[Msg::FindWrapped]));
        break;
    case FindResult::NotFound:
        result_->setStyleSheet("color: #b00000;");
        result_->setText(qs(strings_[Msg::FindNotFound]));
        break;
    }
}

void FindBar::retranslate()
{
    label_->setText(qs(strings_[Msg::FindLabel]));
    result_->clear();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        emit closed();
        return true; // the editor never sees it: Escape here closes the bar only
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvan

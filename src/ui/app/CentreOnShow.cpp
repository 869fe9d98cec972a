/*
 * Centres windows on the screen of one reference window. The filter watches Show events of the
 * reference and of each window passed to watch, and moves every top-level one to the middle of
 * that screen's available area.
 */
#include "app/CentreOnShow.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace telvan {

void centreOnScreenOf(QWidget* window, const QWidget* reference)
{
    const QScreen* screen = reference->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // The max keeps the top-left corner on the screen. An area running from 0 to 1000 with a
    // 1200-wide window gives 500 - 600 = -100, so left becomes 0.
    const int left = std::max(available.left(), available.center().x() - size.width() / 2);
    const int top = std::max(available.top(), available.center().y() - size.height() / 2);
    window->move(left, top);
}

CentreOnShow::CentreOnShow(QWidget* reference) : QObject(reference), reference_(reference)
{
    watch(reference);
}

void CentreOnShow::watch(QWidget* window)
{
    window->installEventFilter(this);
}

bool CentreOnShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            centreOnScreenOf(window, reference_);
    return QObject::eventFilter(watched, event);
}

} // namespace telvan

#pragma once
// Ends the application once a window has painted for the first time: how the start-up is timed
// as a whole process, from exec to the window on the screen.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace telvan {

class QuitOnFirstPaint : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            // After this paint has ended.
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting_ = false;
};

} // namespace telvan

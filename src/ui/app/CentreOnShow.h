#pragma once
// Opens windows in the middle of the screen that holds the main window, whether or not a window
// manager places them (without one, Qt would open them at the screen's corner).
#include <QObject>

class QWidget;

namespace telvan {

class CentreOnShow : public QObject
{
    Q_OBJECT

public:
    // `reference` is the window whose screen the others open on; it is centred as well.
    explicit CentreOnShow(QWidget* reference);

    // Centres `window` each time it is shown.
    void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* reference_;
};

// Moves `window` to the middle of the available area of `reference`'s screen, its top-left
// corner kept on the screen when the window is larger than it.
void centreOnScreenOf(QWidget* window, const QWidget* reference);

} // namespace telvan

// The yardstick of the start-up as a whole process: a bare Qt window with a 513 x 15 table, shown
// and ended at its first paint, as Telvan_DMX is with TELVAN_QUIT_WHEN_SHOWN set.
#include "app/QuitOnFirstPaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTableWidget(513, 15, &window));
    telvan::QuitOnFirstPaint quitOnFirstPaint;
    window.installEventFilter(&quitOnFirstPaint);
    window.show();
    return application.exec();
}

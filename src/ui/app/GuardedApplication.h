#pragma once
// The application object, with one last guard: an exception that escapes an event handler is
// shown as a message and the event is dropped, where Qt would end the program.
#include <QApplication>

#include <functional>
#include <string>

namespace telvan {

class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Shows what went wrong; until set, nothing is shown (the event is dropped all the same).
    std::function<void(const std::string& reason)> onFailure;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace telvan

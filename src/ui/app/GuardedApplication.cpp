#include "app/GuardedApplication.h"

#include <exception>

namespace telvan {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    std::string reason;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "unknown error";
    }
    // Shown once the handler has unwound: the message box runs an event loop of its own.
    if (onFailure)
        onFailure(reason);
    return false;
}

} // namespace telvan

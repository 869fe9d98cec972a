#pragma once
// Work that may wait (the network, a device) done beside the event loop: `work` runs on a thread
// of its own, and `done` gets its result on `receiver`'s thread. An exception in `work` becomes
// the result's default. Keep the returned thread as a member of `receiver`, declared last: it is
// joined before the receiver goes, and a result that comes after that is dropped.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <thread>
#include <utility>

namespace telvan {

template <typename Result>
std::jthread runBeside(QObject* receiver, std::function<Result()> work,
                       std::function<void(Result)> done)
{
    return std::jthread([receiver, work = std::move(work), done = std::move(done)] {
        Result result{};
        try {
            result = work();
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            receiver, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
    });
}

} // namespace telvan

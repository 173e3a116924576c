/*
 * Runs work on the thread of the Qt application object: at once if the caller is on it, otherwise
 * through its event queue. A caller that waits gets an exception of the work rethrown on its own
 * thread. Work that nobody waits for goes through GuardedNoThrow instead.
 */
#include "kit/RunOnMainThread.h"

#include "Object/Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <utility>

namespace Kit {

namespace {
constexpr int kQueuedWork = 30571846;
}

bool OnMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object any thread counts as the main one, so RunOnMainThread never
    // queues to a null receiver.
    return application == nullptr || QThread::currentThread() == application->thread();
}

bool HasDisplay() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

void RunOnMainThread(std::function<void()> work, bool wait) {
    if (OnMainThread()) {
        work();
        return;
    }
    if (!wait) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [work = std::move(work)] { Core::GuardedNoThrow(kQueuedWork, work); }, Qt::QueuedConnection);
        return;
    }
    std::exception_ptr failure;
    // This blocks until the lambda has run, so its references to work and failure stay valid. On
    // the main thread itself it would deadlock, which the early return above rules out.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Kit

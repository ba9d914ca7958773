// The Qt UI port.
#include "app/ui/TermQtUIPort.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace vornterm {

TermQtUIPort::TermQtUIPort(QObject* context)
    : m_context(context) {}

TermCancellableHandle TermQtUIPort::post(Task task) {
    auto handle = std::make_shared<TermCancellable>();
    // QPointer is not safe to read from another thread; the context outlives the model by
    // contract, and a deleted context drops its queued calls.
    QObject* context = m_context.data();
    if (context) {
        QMetaObject::invokeMethod(
            context,
            [handle, task = std::move(task)] {
                if (!handle->isCancelled()) {
                    task();
                }
            },
            Qt::QueuedConnection);
    }
    return handle;
}

namespace {

// A precise timer owned by the context: the message lifetime (3.2 s) and the heartbeat (15 s)
// would drift by up to 5 % on Qt's default coarse timers. A cancelled repeat stops and goes.
void startPreciseTimer(QObject* context, std::chrono::milliseconds interval, bool singleShot,
                       const TermCancellableHandle& handle, std::function<void()> task) {
    auto* timer = new QTimer(context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(singleShot);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, singleShot, handle, task = std::move(task)] {
                         if (singleShot || handle->isCancelled()) {
                             timer->stop();
                             timer->deleteLater();
                         }
                         if (!handle->isCancelled()) {
                             task();
                         }
                     });
    timer->start();
}

} // namespace

TermCancellableHandle TermQtUIPort::postAfter(std::chrono::milliseconds delay, Task task) {
    auto handle = std::make_shared<TermCancellable>();
    QObject* context = m_context.data();
    if (!context) {
        return handle;
    }
    if (QThread::currentThread() == context->thread()) {
        startPreciseTimer(context, delay, true, handle, std::move(task));
    } else {
        // A timer belongs to the thread that starts it; from elsewhere let Qt hand it over.
        QTimer::singleShot(delay, Qt::PreciseTimer, context, [handle, task = std::move(task)] {
            if (!handle->isCancelled()) {
                task();
            }
        });
    }
    return handle;
}

TermCancellableHandle TermQtUIPort::repeat(std::chrono::milliseconds period, Task task) {
    auto handle = std::make_shared<TermCancellable>();
    if (m_context) {
        startPreciseTimer(m_context.data(), period, false, handle, std::move(task));
    }
    return handle;
}

} // namespace vornterm

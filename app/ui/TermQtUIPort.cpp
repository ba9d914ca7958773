// The Qt UI port.
#include "app/ui/TermQtUIPort.h"

#include <QMetaObject>
#include <QObject>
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

TermCancellableHandle TermQtUIPort::postAfter(std::chrono::milliseconds delay, Task task) {
    auto handle = std::make_shared<TermCancellable>();
    if (m_context) {
        QTimer::singleShot(delay, m_context.data(), [handle, task = std::move(task)] {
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
        auto* timer = new QTimer(m_context.data());
        timer->setInterval(period);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, task = std::move(task)] {
            if (handle->isCancelled()) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            task();
        });
        timer->start();
    }
    return handle;
}

} // namespace vornterm

// The studio model's UI port on the Qt event loop: queued calls and QTimer.
#pragma once

#include "app/studio/TermUIPort.h"

#include <QPointer>

class QObject;

namespace vornterm {

class TermQtUIPort : public TermUIPort {
public:
    // Tasks run on the thread of `context`; once it is gone nothing more runs.
    explicit TermQtUIPort(QObject* context);

    TermCancellableHandle post(Task task) override;
    TermCancellableHandle postAfter(std::chrono::milliseconds delay, Task task) override;
    TermCancellableHandle repeat(std::chrono::milliseconds period, Task task) override;

private:
    QPointer<QObject> m_context;
};

} // namespace vornterm

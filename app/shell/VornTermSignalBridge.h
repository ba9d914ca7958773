// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread (through a self-pipe), so they
// end the program the way Quit does.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vornterm {

class VornTermSignalBridge : public QObject {
public:
    // One per process. `onSignal` runs on the UI thread with the signal number.
    explicit VornTermSignalBridge(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~VornTermSignalBridge() override;

private:
    void drain();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vornterm

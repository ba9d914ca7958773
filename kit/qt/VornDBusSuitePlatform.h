// The suite buses' desktop services on the D-Bus session bus: notification signals, bus-name
// ownership as "running", activation of a running sibling, and detached process start.
#pragma once

#include "kit/bus/VornSuitePlatform.h"

#include <QObject>
#include <QString>
#include <functional>

namespace vornkit::qt {

// Every notification is this one signal; its only argument is the notification name.
inline constexpr const char* kNotificationPath = "/com/marowen/suite";
inline constexpr const char* kNotificationInterface = "com.marowen.suite.Notifications";
inline constexpr const char* kNotificationSignal = "posted";

class VornDBusSuitePlatform final : public VornSuitePlatform {
public:
    std::optional<std::string> ownedBusName(const std::vector<std::string>& busNames) override;
    bool activate(const std::string& busName) override;
    bool startDetached(const std::vector<std::string>& argv) override;
    void postNotification(const std::string& name) override;
    std::unique_ptr<Subscription> subscribe(const std::string& name,
                                            std::function<void()> handler) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override;

    // The object path at which an application owning busName serves org.freedesktop.Application.
    static QString applicationObjectPath(const QString& busName);
};

namespace detail {

// Receives the notification signal for one name and forwards it to a handler.
class NotificationReceiver final : public QObject {
    Q_OBJECT
public:
    explicit NotificationReceiver(std::function<void()> handler);

public slots:
    void onPosted(const QString& name);

private:
    std::function<void()> m_handler;
};

} // namespace detail

} // namespace vornkit::qt

// Global shortcuts on Wayland through the desktop portal's GlobalShortcuts interface.
#pragma once

#include "kit/hotkey/VornHotkeyBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace vornkit::qt {

// UI thread only. Nothing here waits for the portal: a registration is accepted at once when a
// session bus exists, the session is created and the shortcuts bound in the background, and
// registrations the portal has not bound within the deadline (or that it refuses) are reported
// lost. Presses arrive as the portal's Activated signal.
class VornPortalHotkeyBackend final : public QObject, public VornHotkeyBackend {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{10000};

    explicit VornPortalHotkeyBackend(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     std::chrono::milliseconds deadline = kDefaultDeadline);
    ~VornPortalHotkeyBackend() override;

    void setHandlers(PressHandler onPress, LossHandler onLoss) override;
    bool registerHotkey(std::uint32_t id, const VornHotkeyDescriptor& descriptor) override;
    void unregisterHotkey(std::uint32_t id) override;

    // The shortcut identifier the portal knows a registration by.
    static QString shortcutID(std::uint32_t id);
    bool isBound(std::uint32_t id) const;

private Q_SLOTS:
    void activated(const QDBusMessage& message);

private:
    struct Shortcut {
        QString trigger;
        bool bound = false;
    };
    enum class SessionState { none, creating, ready, failed };

    void createSession();
    void bindShortcuts();
    // Calls a portal method that answers through a Request object's Response signal.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> onResponse);
    void failPending();

    QDBusConnection m_bus;
    std::chrono::milliseconds m_deadline;
    QTimer m_deadlineTimer;
    QTimer m_bindSoon;
    PressHandler m_onPress;
    LossHandler m_onLoss;
    std::map<std::uint32_t, Shortcut> m_shortcuts;
    SessionState m_session = SessionState::none;
    QString m_sessionHandle;
    unsigned m_tokenCounter = 0;
};

} // namespace vornkit::qt

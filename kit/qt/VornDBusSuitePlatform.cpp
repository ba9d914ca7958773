// The suite buses' desktop services on the D-Bus session bus: notification signals, bus-name
// ownership as "running", activation of a running sibling, and detached process start.
#include "kit/qt/VornDBusSuitePlatform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

namespace vornkit::qt {

namespace {

class DBusSubscription final : public VornSuitePlatform::Subscription {
public:
    DBusSubscription(QString name, std::unique_ptr<detail::NotificationReceiver> receiver)
        : m_name(std::move(name))
        , m_receiver(std::move(receiver)) {}

    ~DBusSubscription() override {
        QDBusConnection::sessionBus().disconnect(QString(), QString(), kNotificationInterface,
                                                 kNotificationSignal, {m_name}, QStringLiteral("s"),
                                                 m_receiver.get(), SLOT(onPosted(QString)));
        // A delivery may be running right now on the receiver's own stack; let Qt free it later.
        m_receiver.release()->deleteLater();
    }

private:
    QString m_name;
    std::unique_ptr<detail::NotificationReceiver> m_receiver;
};

} // namespace

detail::NotificationReceiver::NotificationReceiver(std::function<void()> handler)
    : m_handler(std::move(handler)) {}

void detail::NotificationReceiver::onPosted(const QString&) {
    // A copy, so the handler may end this subscription while it runs.
    const auto handler = m_handler;
    if (handler) {
        handler();
    }
}

std::optional<std::string>
VornDBusSuitePlatform::ownedBusName(const std::vector<std::string>& busNames) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return std::nullopt;
    }
    const QStringList registered = bus.interface()->registeredServiceNames().value();
    for (const auto& wanted : busNames) {
        const QString name = QString::fromStdString(wanted);
        for (const QString& owned : registered) {
            if (owned.compare(name, Qt::CaseInsensitive) == 0) {
                return owned.toStdString();
            }
        }
    }
    return std::nullopt;
}

QString VornDBusSuitePlatform::applicationObjectPath(const QString& busName) {
    QString path = QLatin1Char('/') + busName;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

bool VornDBusSuitePlatform::activate(const std::string& busName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    const QString name = QString::fromStdString(busName);
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, applicationObjectPath(name), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    call << QVariantMap();
    // Only a running owner is asked; the bus must not start anything on our behalf. The reply is
    // not awaited, so a hung sibling cannot stall the caller.
    call.setAutoStartService(false);
    return bus.send(call);
}

bool VornDBusSuitePlatform::startDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        return false;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        arguments << QString::fromStdString(argv[i]);
    }
    return QProcess::startDetached(QString::fromStdString(argv.front()), arguments);
}

void VornDBusSuitePlatform::postNotification(const std::string& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(kNotificationPath, kNotificationInterface, kNotificationSignal);
    signal << QString::fromStdString(name);
    bus.send(signal);
}

std::unique_ptr<VornSuitePlatform::Subscription>
VornDBusSuitePlatform::subscribe(const std::string& name, std::function<void()> handler) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto receiver = std::make_unique<detail::NotificationReceiver>(std::move(handler));
    const QString qname = QString::fromStdString(name);
    // Any sender, any path: the name argument alone selects the notification.
    if (!bus.isConnected() ||
        !bus.connect(QString(), QString(), kNotificationInterface, kNotificationSignal, {qname},
                     QStringLiteral("s"), receiver.get(), SLOT(onPosted(QString)))) {
        return nullptr;
    }
    return std::make_unique<DBusSubscription>(qname, std::move(receiver));
}

void VornDBusSuitePlatform::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    QTimer::singleShot(delay, [work = std::move(work)] { work(); });
}

} // namespace vornkit::qt

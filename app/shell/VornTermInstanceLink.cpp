// One VornTerm per session over the D-Bus session bus.
#include "app/shell/VornTermInstanceLink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vornterm {

namespace {
// This is the freedesktop Application interface; the Activate, Open and ActivateAction slots below
// are its methods.
constexpr const char* kInterface = "org.freedesktop.Application";
} // namespace

VornTermInstanceLink::VornTermInstanceLink(QObject* parent)
    : QObject(parent) {}

VornTermInstanceLink::~VornTermInstanceLink() {
    // Only the primary instance claimed the name and the object, so only it releases them.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        bus.unregisterService(QString::fromLatin1(kBusName));
    }
}

VornTermInstanceLink::Role VornTermInstanceLink::start(const QStringList& urls,
                                                       std::chrono::milliseconds deadline) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return Role::standalone;
    }
    const QString name = QString::fromLatin1(kBusName);
    const QString path = QString::fromLatin1(kObjectPath);
    // The object first, so a launch that sees the name can already call it.
    if (bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots)) {
        const auto reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_registered = true;
            return Role::primary;
        }
        bus.unregisterObject(path);
    }

    // A launch without URLs asks the running instance to Activate; with URLs it calls Open. Both
    // calls end with an empty platform-data map.
    QDBusMessage call = QDBusMessage::createMethodCall(name, path, QString::fromLatin1(kInterface),
                                                       urls.isEmpty() ? QStringLiteral("Activate")
                                                                      : QStringLiteral("Open"));
    if (urls.isEmpty()) {
        call << QVariantMap();
    } else {
        call << urls << QVariantMap();
    }
    // Autostart is off, so the bus never starts a new process to answer the call.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(deadline.count()));
    // Only a real reply within the deadline hands the launch off. An error reply or a timeout,
    // such as a hung primary that misses a 500 ms deadline, leaves this process running on its
    // own.
    return reply.type() == QDBusMessage::ReplyMessage ? Role::handedOff : Role::standalone;
}

void VornTermInstanceLink::Activate(const QVariantMap&) {
    if (onReopen) {
        onReopen();
    }
}

void VornTermInstanceLink::Open(const QStringList& uris, const QVariantMap&) {
    if (!onOpenURLs) {
        return;
    }
    std::vector<std::string> urls;
    // toStdString converts each URI to UTF-8.
    urls.reserve(static_cast<std::size_t>(uris.size()));
    for (const QString& uri : uris) {
        urls.push_back(uri.toStdString());
    }
    onOpenURLs(urls);
}

void VornTermInstanceLink::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    // VornTerm publishes no actions; asking for one only brings the window forward.
    if (onReopen) {
        onReopen();
    }
}

} // namespace vornterm

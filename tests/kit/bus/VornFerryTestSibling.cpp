// A stand-in for the sibling file-transfer application: owns com.marowen.VornFerry on the session
// bus, answers org.freedesktop.Application.Activate, and records every command it accepts.
//
// Usage: vornferry_test_sibling --out DIR [--exit-after-command]
// DIR/events.log gets one line per event ("ready <pid>", "activate", "command <id>");
// DIR/received-N.json holds the N-th accepted envelope.
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/qt/VornKitQtPorts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path g_out;

void appendEvent(const std::string& line) {
    std::ofstream(g_out / "events.log", std::ios::app) << line << "\n" << std::flush;
}

class ApplicationObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.Application\">"
                              "<method name=\"Activate\"><arg type=\"a{sv}\" direction=\"in\"/>"
                              "</method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Application") ||
            message.member() != QLatin1String("Activate")) {
            return false;
        }
        appendEvent("activate");
        connection.send(message.createReply());
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool exitAfterCommand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            g_out = argv[++i];
        } else if (arg == "--exit-after-command") {
            exitAfterCommand = true;
        }
    }
    if (g_out.empty()) {
        return 64;
    }
    vornkit::qt::installVornKitQtPorts();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return 2;
    }
    ApplicationObject application;
    bus.registerVirtualObject(QStringLiteral("/com/marowen/VornFerry"), &application);

    int received = 0;
    // Listen before taking the name, so a sender that sees the name also reaches the listener.
    auto listener = vornkit::VornSuiteCommandBus::shared().startListening(
        vornkit::VornSuiteApp::vornFerry, [&](const vornkit::VornSuiteCommandEnvelope& envelope) {
            ++received;
            std::ofstream(g_out / ("received-" + std::to_string(received) + ".json"))
                << envelope.toJSON();
            appendEvent("command " + envelope.id);
            if (exitAfterCommand) {
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
            }
        });
    const auto reply = bus.interface()->registerService(
        QStringLiteral("com.marowen.VornFerry"), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        return 3;
    }
    appendEvent("ready " + std::to_string(::getpid()));
    // Never outlive the test that started it.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

// Shows log files in the desktop's file manager: org.freedesktop.FileManager1 over the session
// bus, else the folder through xdg-open.
#include "kit/qt/VornDBusFileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace vornkit::qt {

namespace {

bool callFileManager(const QString& method, const std::filesystem::path& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path.string())).toString()}
         << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, VornDBusFileRevealer::kReplyTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool VornDBusFileRevealer::showItemSelected(const std::filesystem::path& file) {
    return callFileManager(QStringLiteral("ShowItems"), file);
}

bool VornDBusFileRevealer::openFolder(const std::filesystem::path& folder) {
    if (callFileManager(QStringLiteral("ShowFolders"), folder)) {
        return true;
    }
    // The desktop's default handler for a directory is its file manager.
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QString::fromStdString(folder.string())});
}

} // namespace vornkit::qt

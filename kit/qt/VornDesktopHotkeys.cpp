// Picks the desktop's global-shortcut back end by the Qt platform in use.
#include "kit/qt/VornDesktopHotkeys.h"

#include "kit/qt/VornPortalHotkeyBackend.h"
#include "kit/qt/VornX11HotkeyBackend.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

namespace vornkit::qt {

// "xcb" must match exactly, while any platform name starting with "wayland" (for example
// "wayland-egl") picks the portal. Every other platform, such as "offscreen", gives "none".
std::string desktopHotkeyBackendName() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return "x11";
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        return "portal";
    }
    return "none";
}

std::unique_ptr<VornHotkeyBackend> makeDesktopHotkeyBackend() {
    const std::string name = desktopHotkeyBackendName();
    if (name == "x11") {
        // create() returns null when there is no xcb connection or no screen, and then the
        // unavailable back end below is used instead.
        if (auto backend = VornX11HotkeyBackend::create()) {
            return backend;
        }
    } else if (name == "portal") {
        // The portal back end is built without checking anything; a missing portal shows up later
        // as registrations reported lost.
        return std::make_unique<VornPortalHotkeyBackend>();
    }
    return std::make_unique<VornUnavailableHotkeyBackend>();
}

VornGlobalHotkeyManager::UIPoster qtMainThreadPoster() {
    return [](VornGlobalHotkeyManager::Task task) {
        // The application is looked up on every post, so a task posted after it is gone is dropped
        // rather than queued on a dangling object.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        // A queued invocation on the application object runs the task in the main thread's event
        // loop after the caller returns, and in posting order.
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    };
}

} // namespace vornkit::qt

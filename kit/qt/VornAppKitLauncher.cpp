// The suite's application shell.
#include "kit/qt/VornAppKitLauncher.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace vornkit::qt {

namespace {
// Holds the most recently constructed launcher. It is cleared only by that same launcher's
// destructor.
VornAppKitLauncher* g_current = nullptr;
} // namespace

// m_backend is declared before m_controller, so it already exists when the controller is given a
// reference to it.
VornAppKitLauncher::VornAppKitLauncher(std::shared_ptr<VornAppDelegate> delegate,
                                       VornAppMenuConfiguration configuration)
    : m_delegate(std::move(delegate))
    , m_backend(std::make_unique<VornQtMenuBackend>())
    , m_controller(std::make_unique<VornAppMenuController>(*m_backend, std::move(configuration))) {
    g_current = this;
}

VornAppKitLauncher::~VornAppKitLauncher() {
    if (g_current == this) {
        g_current = nullptr;
    }
    // The controller holds a reference to *m_backend, so it is released here, before the backend.
    m_controller.reset();
}

VornAppKitLauncher* VornAppKitLauncher::current() {
    return g_current;
}

void VornAppKitLauncher::attachMainMenu(QMainWindow* window) {
    m_backend->attachTo(window);
}

int VornAppKitLauncher::run(std::shared_ptr<VornAppDelegate> delegate,
                            VornAppMenuConfiguration configuration,
                            std::vector<std::string> initialURLs) {
    VornAppKitLauncher launcher(std::move(delegate), std::move(configuration));
    // The delegate is asked once, before the loop starts. A later change in its answer has no
    // effect.
    QApplication::setQuitOnLastWindowClosed(
        launcher.m_delegate->applicationShouldTerminateAfterLastWindowClosed());
    // A zero-delay timer fires only once exec() is running. Capturing launcher by reference is
    // valid because launcher lives on this stack until exec() returns.
    QTimer::singleShot(0, [&launcher, urls = std::move(initialURLs)] {
        launcher.m_delegate->applicationDidFinishLaunching();
        if (!urls.empty()) {
            launcher.m_delegate->openURLs(urls);
        }
    });
    const int status = QApplication::exec();
    // Runs after the loop ends but while launcher and its menu objects still exist.
    launcher.m_delegate->applicationWillTerminate();
    return status;
}

} // namespace vornkit::qt

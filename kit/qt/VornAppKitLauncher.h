// The suite's application shell: installs the delegate, builds the main menu and runs the event
// loop until the application terminates.
#pragma once

#include "kit/qt/VornAppDelegate.h"
#include "kit/qt/VornQtMenuBackend.h"
#include "kit/shell/VornAppMenuController.h"

#include <memory>
#include <string>
#include <vector>

class QMainWindow;

namespace vornkit::qt {

class VornAppKitLauncher {
public:
    VornAppKitLauncher(std::shared_ptr<VornAppDelegate> delegate,
                       VornAppMenuConfiguration configuration);
    ~VornAppKitLauncher();
    VornAppKitLauncher(const VornAppKitLauncher&) = delete;
    VornAppKitLauncher& operator=(const VornAppKitLauncher&) = delete;

    // Needs a QApplication. Launches, hands over `initialURLs`, runs the loop, then terminates;
    // returns the loop's exit status.
    static int run(std::shared_ptr<VornAppDelegate> delegate,
                   VornAppMenuConfiguration configuration,
                   std::vector<std::string> initialURLs = {});

    // The launcher of the running application; null outside run().
    static VornAppKitLauncher* current();

    // Puts the main menu into the window (a QMenuBar lives in one window on Linux).
    void attachMainMenu(QMainWindow* window);
    VornAppMenuController& menuController() { return *m_controller; }
    VornQtMenuBackend& menuBackend() { return *m_backend; }
    VornAppDelegate& delegate() { return *m_delegate; }

private:
    std::shared_ptr<VornAppDelegate> m_delegate;
    std::unique_ptr<VornQtMenuBackend> m_backend;
    std::unique_ptr<VornAppMenuController> m_controller;
};

} // namespace vornkit::qt

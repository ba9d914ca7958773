// The delegate's steps for the tray icon and the global hotkey. They do nothing yet: the tray
// controller and the hotkey manager fill them in.
#include "app/shell/VornTermAppDelegate.h"

namespace vornterm {

void VornTermAppDelegate::createStatusItemController() {
    // Create the tray controller here with `m_model` and an onOpenStudio callback that holds
    // this delegate weakly and calls openStudioWindow().
}

void VornTermAppDelegate::registerGlobalHotkey() {
    // Register Ctrl+Alt+K here; its action holds this delegate weakly and calls
    // m_windowController->toggleVisibility().
}

void VornTermAppDelegate::unregisterAllHotkeys() {}

void VornTermAppDelegate::tearDownStatusItemController() {}

bool VornTermAppDelegate::statusItemKeepsProgramRunning() const {
    // True while a tray icon is shown (QSystemTrayIcon::isSystemTrayAvailable() and the icon
    // was created): closing the window then only hides it.
    return false;
}

} // namespace vornterm

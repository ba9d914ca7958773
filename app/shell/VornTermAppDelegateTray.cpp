// The delegate's steps for the tray icon and the global hotkey.
#include "app/shell/VornTermAppDelegate.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "kit/qt/VornDesktopHotkeys.h"

namespace vornterm {

void VornTermAppDelegate::createStatusItemController() {
    // Made even without a tray: it says so once and the icon appears when a tray starts later.
    m_statusItem = std::make_unique<MenuBarTermController>(m_model, [weak = weak_from_this()] {
        if (const auto delegate = weak.lock()) {
            delegate->openStudioWindow();
        }
    });
}

void VornTermAppDelegate::registerGlobalHotkey() {
    // Created at launch, not in the constructor: the back ends need the GUI application.
    m_hotkeys = std::make_unique<vornkit::VornGlobalHotkeyManager>(
        vornkit::qt::makeDesktopHotkeyBackend(), vornkit::qt::qtMainThreadPoster());
    m_studioHotkeyID = m_hotkeys->registerHotkey(
        vornkit::VornHotkeyDescriptor::studioToggle(), [weak = weak_from_this()] {
            const auto delegate = weak.lock();
            if (delegate && delegate->m_windowController) {
                delegate->m_windowController->toggleVisibility();
            }
        });
}

void VornTermAppDelegate::unregisterAllHotkeys() {
    if (m_hotkeys) {
        m_hotkeys->unregisterAll();
    }
}

void VornTermAppDelegate::tearDownStatusItemController() {
    if (m_statusItem) {
        m_statusItem->tearDown();
    }
}

bool VornTermAppDelegate::statusItemKeepsProgramRunning() const {
    return m_statusItem && MenuBarTermController::isTrayAvailable();
}

} // namespace vornterm

// Launch and termination of the tray icon and the global shortcut.
#include "app/ui/tray/TermStatusItemAndHotkey.h"

#include "app/ui/tray/TermStudioWindowVisibility.h"
#include "kit/qt/VornDesktopHotkeys.h"

namespace vornterm {

TermStatusItemAndHotkey::TermStatusItemAndHotkey(std::shared_ptr<TermStudioViewModel> model,
                                                 QWidget* studioWindow)
    : m_window(studioWindow) {
    // Hotkey manager and status item are created together here and released together in tearDown.
    m_hotkeys = std::make_unique<vornkit::VornGlobalHotkeyManager>(
        vornkit::qt::makeDesktopHotkeyBackend(), vornkit::qt::qtMainThreadPoster());
    m_statusItem = std::make_unique<MenuBarTermController>(std::move(model), [this] {
        if (m_window) {
            TermStudioWindowVisibility::open(*m_window);
        }
    });
    // The shortcut toggles the window, while the tray's studio action only opens it.
    m_studioHotkeyID =
        m_hotkeys->registerHotkey(vornkit::VornHotkeyDescriptor::studioToggle(), [this] {
            if (m_window) {
                TermStudioWindowVisibility::toggle(*m_window);
            }
        });
}

TermStatusItemAndHotkey::~TermStatusItemAndHotkey() {
    tearDown();
}

void TermStatusItemAndHotkey::tearDown() {
    // The flag makes an explicit call followed by the destructor unregister and remove the icon
    // only once.
    if (m_tornDown) {
        return;
    }
    m_tornDown = true;
    m_hotkeys->unregisterAll();
    m_statusItem->tearDown();
}

std::unique_ptr<TermStatusItemAndHotkey>
installStatusItemAndHotkey(std::shared_ptr<TermStudioViewModel> model, QWidget* studioWindow) {
    return std::make_unique<TermStatusItemAndHotkey>(std::move(model), studioWindow);
}

} // namespace vornterm

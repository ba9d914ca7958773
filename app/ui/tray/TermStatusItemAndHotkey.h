// The tray icon and the Ctrl+Alt+K shortcut as the program installs them at launch and removes
// them at termination.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "kit/hotkey/VornGlobalHotkeyManager.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

namespace vornterm {

// UI thread only. Construction creates the tray icon (its studio action opens `studioWindow`)
// and registers Ctrl+Alt+K to show or hide the window; tearDown (also run by the destructor)
// unregisters every shortcut and removes the icon, in that order.
class TermStatusItemAndHotkey {
public:
    TermStatusItemAndHotkey(std::shared_ptr<TermStudioViewModel> model, QWidget* studioWindow);
    ~TermStatusItemAndHotkey();
    TermStatusItemAndHotkey(const TermStatusItemAndHotkey&) = delete;
    TermStatusItemAndHotkey& operator=(const TermStatusItemAndHotkey&) = delete;

    void tearDown();

    MenuBarTermController& statusItem() { return *m_statusItem; }
    vornkit::VornGlobalHotkeyManager& hotkeys() { return *m_hotkeys; }
    // Nothing when the desktop refused the shortcut (another program holds it).
    std::optional<std::uint32_t> studioHotkeyID() const { return m_studioHotkeyID; }

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<vornkit::VornGlobalHotkeyManager> m_hotkeys;
    std::unique_ptr<MenuBarTermController> m_statusItem;
    std::optional<std::uint32_t> m_studioHotkeyID;
    bool m_tornDown = false;
};

std::unique_ptr<TermStatusItemAndHotkey>
installStatusItemAndHotkey(std::shared_ptr<TermStudioViewModel> model, QWidget* studioWindow);

} // namespace vornterm

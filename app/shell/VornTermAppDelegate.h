// VornTerm's application delegate: builds the studio at construction, and launches, answers URLs
// and reopen requests, and terminates in a fixed order.
#pragma once

#include "app/shell/TermStudioWindowController.h"
#include "app/shell/TermURLDispatcher.h"
#include "app/studio/TermStudioViewModel.h"
#include "kit/qt/VornAppDelegate.h"
#include "kit/text/VornLanguageChangeCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornkit {
class VornGlobalHotkeyManager;
}

namespace vornterm {

class MenuBarTermController;

class VornTermAppDelegate final : public vornkit::qt::VornAppDelegate,
                                  public std::enable_shared_from_this<VornTermAppDelegate> {
public:
    // Missing dependencies get the program's own: the vault in the default place, a tunnel
    // supervisor, the shared "VornTerm" log, the Qt UI port and clipboard. Creating the delegate
    // creates the model, which loads the vault and starts the first local shell at once.
    static std::shared_ptr<VornTermAppDelegate> create(TermStudioDependencies dependencies = {});

    explicit VornTermAppDelegate(TermStudioDependencies dependencies);
    ~VornTermAppDelegate() override;

    const std::shared_ptr<TermStudioViewModel>& model() const { return m_model; }
    // Null until launch.
    TermStudioWindowController* windowController() const { return m_windowController.get(); }
    MenuBarTermController* statusItemController() const { return m_statusItem.get(); }
    // Nothing before launch or when the desktop refused Ctrl+Alt+K (another program holds it).
    std::optional<std::uint32_t> studioHotkeyID() const { return m_studioHotkeyID; }

    // Shows the studio window, creating it on first use.
    void openStudioWindow();
    // Keeps the window out of the taskbar (the "hide dock icon" setting).
    void setTaskbarEntryHidden(bool hidden);
    bool isTaskbarEntryHidden() const { return m_taskbarEntryHidden; }

    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;
    void openURLs(const std::vector<std::string>& urls) override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }
    bool supportsSecureRestorableState() const { return true; }

    // The launch log line's text.
    static std::string launchLogMessage();

private:
    // ---- Tray icon and global hotkey (VornTermAppDelegateTray.cpp) -----------------------------
    // Launch step: create the status item controller (tray icon and popover).
    void createStatusItemController();
    // Launch step: register Ctrl+Alt+K to call windowController()->toggleVisibility().
    void registerGlobalHotkey();
    // Termination steps, in this order: unregister every hotkey, then tear down the tray icon.
    void unregisterAllHotkeys();
    void tearDownStatusItemController();
    // Whether a tray icon keeps the program reachable, so closing the window only hides it.
    bool statusItemKeepsProgramRunning() const;

    std::shared_ptr<TermStudioViewModel> m_model;
    std::unique_ptr<TermStudioWindowController> m_windowController;
    std::shared_ptr<TermURLDispatcher> m_urlDispatcher;
    std::unique_ptr<MenuBarTermController> m_statusItem;
    std::unique_ptr<vornkit::VornGlobalHotkeyManager> m_hotkeys;
    std::optional<std::uint32_t> m_studioHotkeyID;
    vornkit::VornLanguageChangeCenter::Token m_languageObserver = 0;
    bool m_taskbarEntryHidden = false;
    bool m_launched = false;
    bool m_terminated = false;
};

} // namespace vornterm

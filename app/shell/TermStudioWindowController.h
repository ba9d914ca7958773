// Owns the one studio window: creates it on first need, shows and hides it, keeps its frame
// under the autosave name, keeps it out of the taskbar on request, and decides what closing it
// means (hide while a tray icon keeps the program reachable, else quit, asking first while
// processes still run in panes).
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "app/ui/TermStudioWindow.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vornterm {

class TermStudioWindowController : public QObject {
public:
    static constexpr const char* kFrameAutosaveName = "com.marowen.vornterm.studioWindow";

    explicit TermStudioWindowController(std::shared_ptr<TermStudioViewModel> model);
    ~TermStudioWindowController() override;

    // The window, created on first use (hidden), with its saved frame or centred.
    TermStudioWindow* ensureWindow();
    TermStudioWindow* window() const { return m_window; }
    // Shows, restores, raises and activates the window.
    void openStudioWindow();
    // Hides the window when it is visible, not minimised and on the current desktop; otherwise
    // opens it.
    void toggleVisibility();

    // Keeps the window out of the taskbar and the pager (applied now and whenever it is shown).
    void setHiddenFromTaskbar(bool hidden);
    bool isHiddenFromTaskbar() const { return m_hiddenFromTaskbar; }

    // Whether closing only hides the window (a tray icon exists). Default: never.
    std::function<bool()> keepsRunningWhenClosed;
    // Asked before quitting on close while `runningCount` processes run; true to quit.
    std::function<bool(std::size_t runningCount)> confirmQuit;
    // Called when the window has been created, e.g. to put the main menu into it.
    std::function<void(QMainWindow*)> onWindowCreated;
    // What quitting means; QApplication::exit(0) by default.
    std::function<void()> quitApplication;

    void saveFrame() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool askToQuit(std::size_t runningCount);
    void applyTaskbarState();

    std::shared_ptr<TermStudioViewModel> m_model;
    QPointer<TermStudioWindow> m_window;
    bool m_hiddenFromTaskbar = false;
};

} // namespace vornterm

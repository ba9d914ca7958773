// The studio's tray icon: its look follows the studio's counts, a click opens the popover and
// the context menu offers shells, hosts, tunnels, the studio and Quit.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "app/ui/tray/MenuBarTermContextMenuItems.h"
#include "app/ui/tray/MenuBarTermPopoverView.h"
#include "app/ui/tray/MenuBarTermStatusRendering.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace vornterm {

// UI thread only. Lives from launch to termination; tearDown (also run by the destructor)
// removes the icon and stops following the model.
class MenuBarTermController : public QObject {
public:
    MenuBarTermController(std::shared_ptr<TermStudioViewModel> viewModel,
                          std::function<void()> onOpenStudio, QObject* parent = nullptr);
    ~MenuBarTermController() override;

    // Whether a tray (a StatusNotifier watcher or an XEmbed tray) takes icons right now.
    static bool isTrayAvailable();

    void renderStatusItem();
    void handleStatusButtonClick(QSystemTrayIcon::ActivationReason reason);
    void togglePopover();
    // Closes the popover and pops the context menu up at the icon (or the cursor).
    void showContextMenu();
    void tearDown();

    void menuNewLocalShell();
    // Stale indexes (the list changed while the menu was open) do nothing.
    void menuConnectHost(std::size_t index);
    void menuToggleTunnel(std::size_t index);
    void menuOpenStudio();
    void menuToggleDock();
    void menuQuit();

    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    MenuBarTermPopoverView* popover() const { return m_popover; }
    QMenu* contextMenu() const { return m_menu; }
    const MenuBarTermStatusRendering& rendering() const { return m_rendering; }
    // The item's accessible description ("VornTerm Tunnels Active" …) and count title together,
    // for trays that read the tool tip aloud.
    QString accessibleName() const;

private:
    void ensureStatusItem();
    void rebuildContextMenu();
    void closePopover();
    void placePopover();

    std::shared_ptr<TermStudioViewModel> m_viewModel;
    std::function<void()> m_onOpenStudio;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<MenuBarTermPopoverView> m_popover;
    QPointer<QMenu> m_menu;
    TermObserverID m_observer = 0;
    MenuBarTermStatusRendering m_rendering;
    // When the popover last closed: a click on the icon that closed it must not reopen it.
    QElapsedTimer m_popoverClosed;
    bool m_tornDown = false;
    bool m_reportedNoTray = false;
};

} // namespace vornterm

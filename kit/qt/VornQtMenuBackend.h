// The main menu as a QMenuBar: menus, actions and their shortcuts, opened-menu and choice reports,
// and the platform's own actions (editing through the focused widget, minimise, close, quit).
#pragma once

#include "kit/shell/VornMenuBackend.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

class QMainWindow;

namespace vornkit::qt {

class VornQtMenuBackend final : public QObject, public VornMenuBackend {
public:
    VornQtMenuBackend();
    ~VornQtMenuBackend() override;

    // The bar lives in the window from now on. Its shortcuts must not repeat a window action's:
    // Qt fires neither of two equal shortcuts.
    void attachTo(QMainWindow* window);
    QMenuBar* menuBar() const { return m_bar; }
    QMenu* menu(VornMenuHandle handle) const;
    QAction* action(VornMenuItemHandle handle) const;

    void setReceiver(Receiver* receiver) override { m_receiver = receiver; }
    VornMenuHandle createMenu(const std::string& title) override;
    void appendToMenuBar(VornMenuHandle menu) override;
    void registerWindowsMenu(VornMenuHandle) override {}
    VornMenuItemHandle addItem(VornMenuHandle menu, const std::string& title,
                               const std::string& shortcut) override;
    VornMenuItemHandle addSeparator(VornMenuHandle menu) override;
    VornMenuItemHandle addSubmenu(VornMenuHandle menu, VornMenuHandle submenu) override;
    void removeAllItems(VornMenuHandle menu) override;
    void setMenuTitle(VornMenuHandle menu, const std::string& title) override;
    void setItemTitle(VornMenuItemHandle item, const std::string& title) override;
    void setItemHidden(VornMenuItemHandle item, bool hidden) override;
    void setItemEnabled(VornMenuItemHandle item, bool enabled) override;
    bool isEditingText() const override;
    void performStandardAction(VornStandardAction action) override;
    void openExternalURL(const std::string& url) override;

private:
    VornMenuItemHandle remember(QAction* action);

    QPointer<QMenuBar> m_bar;
    Receiver* m_receiver = nullptr;
    std::uint64_t m_nextHandle = 1;
    std::map<VornMenuHandle, QPointer<QMenu>> m_menus;
    std::map<VornMenuItemHandle, QPointer<QAction>> m_actions;
    std::vector<VornMenuHandle> m_menuBarMenus;
};

} // namespace vornkit::qt

// The toolkit side of the main menu: creates menus and items on request and reports openings and
// choices back. The controller above it holds every rule; a fake back end tests them without Qt.
#pragma once

#include <cstdint>
#include <string>

namespace vornkit {

using VornMenuHandle = std::uint64_t;
using VornMenuItemHandle = std::uint64_t;

// The actions the platform carries out itself.
enum class VornStandardAction {
    hideApplication,
    hideOtherApplications,
    showAllApplications,
    terminate,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    minimizeWindow,
    closeWindow,
    bringAllToFront,
};

class VornMenuBackend {
public:
    // What the back end calls: before a menu opens, and when a bound item is chosen.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void menuNeedsUpdate(VornMenuHandle menu) = 0;
        virtual void performAction(VornMenuItemHandle item) = 0;
    };

    virtual ~VornMenuBackend() = default;

    virtual void setReceiver(Receiver* receiver) = 0;
    virtual VornMenuHandle createMenu(const std::string& title) = 0;
    virtual void appendToMenuBar(VornMenuHandle menu) = 0;
    virtual void registerWindowsMenu(VornMenuHandle menu) = 0;
    // `shortcut` is in portable text ("Ctrl+Shift+T"), empty for none.
    virtual VornMenuItemHandle addItem(VornMenuHandle menu, const std::string& title,
                                       const std::string& shortcut) = 0;
    virtual VornMenuItemHandle addSeparator(VornMenuHandle menu) = 0;
    virtual VornMenuItemHandle addSubmenu(VornMenuHandle menu, VornMenuHandle submenu) = 0;
    // Removes and forgets every item of the menu (nested menus included).
    virtual void removeAllItems(VornMenuHandle menu) = 0;
    virtual void setMenuTitle(VornMenuHandle menu, const std::string& title) = 0;
    virtual void setItemTitle(VornMenuItemHandle item, const std::string& title) = 0;
    virtual void setItemHidden(VornMenuItemHandle item, bool hidden) = 0;
    virtual void setItemEnabled(VornMenuItemHandle item, bool enabled) = 0;

    // Whether keyboard focus in the active window is in a view that edits text.
    virtual bool isEditingText() const = 0;
    virtual void performStandardAction(VornStandardAction action) = 0;
    // Opens a web page in the default browser.
    virtual void openExternalURL(const std::string& url) = 0;
};

} // namespace vornkit

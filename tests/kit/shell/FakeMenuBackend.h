// A menu back end that records the menu tree, so the controller's rules are tested without Qt.
#pragma once

#include "kit/shell/VornMenuBackend.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornkit::testing {

// Menus and items take their handles from the single counter m_next, which starts at 1. No menu
// handle ever equals an item handle, and 0 is never issued, so open and windowsMenu use 0 to mean
// none.
class FakeMenuBackend final : public VornMenuBackend {
public:
    struct Item {
        enum class Kind { item, separator, submenu } kind = Kind::item;
        std::string title;
        std::string shortcut;
        bool hidden = false;
        bool enabled = true;
        // This handle is set only for submenu items. lines() uses it to read the submenu's current
        // title.
        VornMenuHandle submenu = 0;
    };
    struct Menu {
        std::string title;
        std::vector<VornMenuItemHandle> items;
    };

    // This must be called before open or choose, because both call m_receiver without checking it.
    void setReceiver(Receiver* receiver) override { m_receiver = receiver; }
    VornMenuHandle createMenu(const std::string& title) override {
        const VornMenuHandle handle = m_next++;
        menus[handle] = Menu{title, {}};
        return handle;
    }
    void appendToMenuBar(VornMenuHandle menu) override { bar.push_back(menu); }
    void registerWindowsMenu(VornMenuHandle menu) override { windowsMenu = menu; }
    VornMenuItemHandle addItem(VornMenuHandle menu, const std::string& title,
                               const std::string& shortcut) override {
        return add(menu, Item{Item::Kind::item, title, shortcut});
    }
    VornMenuItemHandle addSeparator(VornMenuHandle menu) override {
        return add(menu, Item{Item::Kind::separator});
    }
    VornMenuItemHandle addSubmenu(VornMenuHandle menu, VornMenuHandle submenu) override {
        // The submenu's title is copied when the item is added. lines() does not rely on this copy
        // and reads the submenu's current title instead.
        Item item{Item::Kind::submenu, menus[submenu].title};
        item.submenu = submenu;
        return add(menu, item);
    }
    // The item records are erased too, so setItemTitle, setItemHidden or setItemEnabled on a
    // removed handle throws std::out_of_range. The submenus those items pointed to stay in menus.
    void removeAllItems(VornMenuHandle menu) override {
        for (const VornMenuItemHandle item : menus[menu].items) {
            items.erase(item);
        }
        menus[menu].items.clear();
    }
    void setMenuTitle(VornMenuHandle menu, const std::string& title) override {
        menus[menu].title = title;
    }
    void setItemTitle(VornMenuItemHandle item, const std::string& title) override {
        items.at(item).title = title;
    }
    void setItemHidden(VornMenuItemHandle item, bool hidden) override {
        items.at(item).hidden = hidden;
    }
    void setItemEnabled(VornMenuItemHandle item, bool enabled) override {
        items.at(item).enabled = enabled;
    }
    // Tests set editingText directly to control what the controller sees.
    bool isEditingText() const override { return editingText; }
    void performStandardAction(VornStandardAction action) override {
        standardActions.push_back(action);
    }
    void openExternalURL(const std::string& url) override { openedURLs.push_back(url); }

    // ---- What a user does --------------------------------------------------------------------
    // Opens the menu bar menu with this title (as shown now) and returns it.
    VornMenuHandle open(const std::string& title) {
        // The title is matched against the current titles, so after a language change tests must
        // use the new ones. The first match wins, and 0 is returned when nothing matches.
        for (const VornMenuHandle menu : bar) {
            if (menus[menu].title == title) {
                return open(menu);
            }
        }
        return 0;
    }
    VornMenuHandle open(VornMenuHandle menu) {
        // This sends the same notification a real menu gets before it is shown, so any state the
        // controller refreshes on opening is updated here.
        m_receiver->menuNeedsUpdate(menu);
        return menu;
    }
    // The item of the menu whose title is `title` (separators have none).
    std::optional<VornMenuItemHandle> find(VornMenuHandle menu, const std::string& title) const {
        for (const VornMenuItemHandle item : menus.at(menu).items) {
            if (items.at(item).title == title) {
                return item;
            }
        }
        return std::nullopt;
    }
    // The handle goes to the receiver unchecked, even when it is stale. Ignoring removed items is
    // left to the controller.
    void choose(VornMenuItemHandle item) { m_receiver->performAction(item); }
    // The menu as lines: "Title [Shortcut]" for items (hidden ones left out), "-" for separators.
    std::vector<std::string> lines(VornMenuHandle menu) const {
        std::vector<std::string> out;
        for (const VornMenuItemHandle handle : menus.at(menu).items) {
            const Item& item = items.at(handle);
            // Hidden separators and submenus are left out as well, not only plain items.
            if (item.hidden) {
                continue;
            }
            if (item.kind == Item::Kind::separator) {
                out.push_back("-");
            } else if (item.kind == Item::Kind::submenu) {
                out.push_back(menus.at(item.submenu).title + " >");
            } else {
                out.push_back(item.shortcut.empty() ? item.title
                                                    : item.title + " [" + item.shortcut + "]");
            }
        }
        return out;
    }
    std::vector<std::string> barTitles() const {
        std::vector<std::string> out;
        for (const VornMenuHandle menu : bar) {
            out.push_back(menus.at(menu).title);
        }
        return out;
    }

    // These fields are public so tests can inspect and change the recorded tree directly.
    std::map<VornMenuHandle, Menu> menus;
    std::map<VornMenuItemHandle, Item> items;
    std::vector<VornMenuHandle> bar;
    VornMenuHandle windowsMenu = 0;
    bool editingText = false;
    std::vector<VornStandardAction> standardActions;
    std::vector<std::string> openedURLs;

private:
    VornMenuItemHandle add(VornMenuHandle menu, Item item) {
        const VornMenuItemHandle handle = m_next++;
        items[handle] = std::move(item);
        menus[menu].items.push_back(handle);
        return handle;
    }

    Receiver* m_receiver = nullptr;
    std::uint64_t m_next = 1;
};

} // namespace vornkit::testing

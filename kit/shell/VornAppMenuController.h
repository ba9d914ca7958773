// Builds the main menu (application, File, Edit, the product's menus, Window) on a menu back end,
// recomputes titles, visibility and enablement each time a menu opens, and runs bound actions.
#pragma once

#include "kit/shell/VornCustomMenu.h"
#include "kit/shell/VornEditMenuOverrides.h"
#include "kit/shell/VornMenuBackend.h"
#include "kit/shell/VornMenuElement.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

struct VornAppMenuConfiguration {
    std::string appName;
    // Asked whenever a title is computed.
    std::function<VornLanguage()> language;
    // Defaults to "Settings…" / "Ayarlar…"; the item exists only with onOpenSettings.
    VornMenuElement::TitleFunction settingsTitle;
    std::function<void()> onOpenSettings;
    // An element placed after the feedback item, e.g. languageSubmenu.
    std::optional<VornMenuElement> languageMenu;
    std::vector<VornMenuElement> fileMenuItems;
    std::optional<VornEditMenuOverrides> editOverrides;
    std::vector<VornCustomMenu> customMenus;
    std::string closeWindowKeyEquivalent;
    std::uint32_t closeWindowModifiers = VornKeyModifier::command;
    // The version text the feedback page is told about.
    std::string versionText;
};

class VornAppMenuController final : public VornMenuBackend::Receiver {
public:
    VornAppMenuController(VornMenuBackend& backend, VornAppMenuConfiguration configuration);
    ~VornAppMenuController() override;
    VornAppMenuController(const VornAppMenuController&) = delete;
    VornAppMenuController& operator=(const VornAppMenuController&) = delete;

    void menuNeedsUpdate(VornMenuHandle menu) override;
    void performAction(VornMenuItemHandle item) override;
    // Retitles the menus of the menu bar itself, which are visible without being opened.
    void refreshMenuBarTitles();

    const std::vector<VornMenuHandle>& menuBarMenus() const { return m_menuBarMenus; }
    VornMenuHandle windowsMenu() const { return m_windowsMenu; }

    // The feedback page for an application, with its name, version and interface language.
    static std::string feedbackURL(std::string_view appName, std::string_view version,
                                   std::string_view languageCode);

private:
    struct ItemBinding {
        VornMenuElement::TitleFunction title;
        VornMenuElement::Condition isEnabled;
        VornMenuElement::Condition isHidden;
        bool skipWhenEditingText = false;
        std::function<void()> action;
    };

    std::string text(std::string_view en, std::string_view tr) const;
    VornMenuElement::TitleFunction bilingual(std::string en, std::string tr) const;
    void build();
    VornMenuHandle addMenuBarMenu(VornMenuElement::TitleFunction title);
    void addBoundItem(VornMenuHandle menu, ItemBinding binding, const std::string& key,
                      std::uint32_t modifiers);
    void addStandardItem(VornMenuHandle menu, VornMenuElement::TitleFunction title,
                         const std::string& key, std::uint32_t modifiers,
                         VornStandardAction action);
    void addDivider(VornMenuHandle menu, VornMenuElement::Condition isHidden = {});
    void appendElements(VornMenuHandle menu, const std::vector<VornMenuElement>& elements);
    void forgetItemsOf(VornMenuHandle menu);
    bool isBindingEnabled(const ItemBinding& binding) const;

    VornMenuBackend& m_backend;
    VornAppMenuConfiguration m_configuration;
    // Keys taken by a plain Command shortcut anywhere in the menu bar (they decide the Linux form
    // of the shifted shortcuts on the same key).
    std::set<std::string> m_plainCommandKeys;

    std::vector<VornMenuHandle> m_menuBarMenus;
    VornMenuHandle m_windowsMenu = 0;
    std::map<VornMenuItemHandle, ItemBinding> m_itemBindings;
    std::map<VornMenuItemHandle, VornMenuElement::Condition> m_hiddenChecks;
    std::map<VornMenuHandle, VornMenuElement::TitleFunction> m_menuTitleUpdaters;
    std::map<VornMenuHandle, std::function<std::vector<VornMenuElement>()>>
        m_dynamicSubmenuBuilders;
    // The items of each menu in order, and the nested menu behind each submenu item.
    std::map<VornMenuHandle, std::vector<VornMenuItemHandle>> m_menuItems;
    std::map<VornMenuItemHandle, VornMenuHandle> m_submenuOfItem;
};

} // namespace vornkit

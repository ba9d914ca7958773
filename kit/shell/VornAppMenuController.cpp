// The main menu's composition and its open-time rules.
#include "kit/shell/VornAppMenuController.h"

#include "kit/shell/VornLinuxShortcut.h"
#include "kit/text/VornText.h"

#include <cctype>
#include <cstdio>

namespace vornkit {

namespace {

using namespace VornKeyModifier;

// Collects the key of each top-level Item whose modifiers are exactly Command. Items with extra
// modifiers or no key are skipped, and dividers and submenus are not descended into, so a key used
// only inside a submenu is not collected.
void collectPlainCommandKeys(const std::vector<VornMenuElement>& elements,
                             std::set<std::string>& keys) {
    for (const auto& element : elements) {
        if (const auto* item = std::get_if<VornMenuElement::Item>(&element.value())) {
            if (!item->keyEquivalent.empty() && item->modifiers == command) {
                keys.insert(item->keyEquivalent);
            }
        }
    }
}

// Every byte outside letters, digits and '-', '.', '_', '~' is written as '%' plus two uppercase
// hex digits. Bytes are handled one at a time, so "Vorn App" becomes "Vorn%20App" and the two
// UTF-8 bytes of "ü" become "%C3%BC".
std::string percentEncoded(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Three characters for '%' and two hex digits, plus the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

} // namespace

VornAppMenuController::VornAppMenuController(VornMenuBackend& backend,
                                             VornAppMenuConfiguration configuration)
    : m_backend(backend)
    , m_configuration(std::move(configuration)) {
    // The receiver is set before build creates any menu, so the menu bar is complete and wired to
    // this controller once construction returns.
    m_backend.setReceiver(this);
    build();
}

VornAppMenuController::~VornAppMenuController() {
    // Detaches so the back end stops calling into a destroyed controller; the back end itself must
    // outlive the controller.
    m_backend.setReceiver(nullptr);
}

std::string VornAppMenuController::feedbackURL(std::string_view appName, std::string_view version,
                                               std::string_view languageCode) {
    // Each value is encoded on its own before it is joined as the app, version and lang query
    // parameters, so an '&' in a name cannot start a new parameter.
    return "https://marowen.com/feedback?app=" + percentEncoded(appName) +
           "&version=" + percentEncoded(version) + "&lang=" + percentEncoded(languageCode);
}

std::string VornAppMenuController::text(std::string_view en, std::string_view tr) const {
    // The configured language function is asked again on every call, so a language change appears
    // at the next recompute; without one, vornText is given no language.
    const auto language =
        m_configuration.language ? std::optional(m_configuration.language()) : std::nullopt;
    return vornText(en, tr, std::nullopt, language);
}

VornMenuElement::TitleFunction VornAppMenuController::bilingual(std::string en,
                                                                std::string tr) const {
    // The closure captures this and owns both strings; the language is chosen only when the title
    // is computed, so the function must not be called after the controller is gone.
    return [this, en = std::move(en), tr = std::move(tr)] { return text(en, tr); };
}

void VornAppMenuController::build() {
    const auto& config = m_configuration;
    const std::string& name = config.appName;

    // Filled before any item is added, because every addBoundItem call passes this set to
    // vornLinuxShortcut. For example, Hide Others (Command+Option+H) becomes Ctrl+Shift+Alt+H
    // because plain Command+H is here, and Redo (Command+Shift+Z) becomes Ctrl+Shift+Alt+Z because
    // of Undo.
    m_plainCommandKeys = {"h", "q", "z", "x", "c", "v", "a", "m"};
    // Settings and Duplicate add their keys only when their items will exist, and the close-window
    // key counts only when its modifiers are exactly Command.
    if (config.onOpenSettings) {
        m_plainCommandKeys.insert(",");
    }
    if (config.editOverrides && config.editOverrides->duplicate) {
        m_plainCommandKeys.insert("d");
    }
    if (config.closeWindowModifiers == command && !config.closeWindowKeyEquivalent.empty()) {
        m_plainCommandKeys.insert(config.closeWindowKeyEquivalent);
    }
    collectPlainCommandKeys(config.fileMenuItems, m_plainCommandKeys);
    for (const auto& menu : config.customMenus) {
        collectPlainCommandKeys(menu.elements, m_plainCommandKeys);
    }

    // Application menu.
    const VornMenuHandle app = addMenuBarMenu([name] { return name; });
    // The Settings item and its divider exist only with a callback; a configured title replaces
    // the bilingual default.
    if (config.onOpenSettings) {
        ItemBinding settings;
        settings.title =
            config.settingsTitle ? config.settingsTitle : bilingual("Settings…", "Ayarlar…");
        settings.action = config.onOpenSettings;
        addBoundItem(app, std::move(settings), ",", command);
        addDivider(app);
    }
    ItemBinding feedback;
    feedback.title = bilingual("Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…");
    // The language is read at click time, falling back to VornLanguage::current() when no language
    // function is configured.
    feedback.action = [this] {
        const std::string code(m_configuration.language ? m_configuration.language().code()
                                                        : VornLanguage::current().code());
        m_backend.openExternalURL(
            feedbackURL(m_configuration.appName, m_configuration.versionText, code));
    };
    addBoundItem(app, std::move(feedback), "", 0);
    if (config.languageMenu) {
        // The language element goes through appendElements like any product element, so a submenu
        // here is rebuilt each time it opens.
        appendElements(app, {*config.languageMenu});
    }
    addDivider(app);
    addStandardItem(app, bilingual("Hide " + name, name + " Uygulamasını Gizle"), "h", command,
                    VornStandardAction::hideApplication);
    addStandardItem(app, bilingual("Hide Others", "Diğerlerini Gizle"), "h", command | option,
                    VornStandardAction::hideOtherApplications);
    addStandardItem(app, bilingual("Show All", "Tümünü Göster"), "", 0,
                    VornStandardAction::showAllApplications);
    addDivider(app);
    addStandardItem(app, bilingual("Quit " + name, name + " Uygulamasından Çık"), "q", command,
                    VornStandardAction::terminate);

    // File menu, only with items.
    if (!config.fileMenuItems.empty()) {
        // Without file items there is no File menu, and Edit follows the application menu
        // directly.
        const VornMenuHandle file = addMenuBarMenu(bilingual("File", "Dosya"));
        appendElements(file, config.fileMenuItems);
    }

    // Edit menu: the standard actions go to the focused view unless the product takes them over.
    const VornMenuHandle edit = addMenuBarMenu(bilingual("Edit", "Düzen"));
    const auto& overrides = config.editOverrides;
    // With an override, the item runs it and takes the given enabled condition; only Undo and Redo
    // pass one. Without an override, the item forwards the standard action to the back end and is
    // always enabled.
    const auto editItem = [&](std::string en, std::string tr, const std::string& key,
                              std::uint32_t modifiers, VornStandardAction standard,
                              const std::function<void()>& override,
                              const std::function<bool()>& enabled = {}) {
        if (override) {
            ItemBinding binding;
            binding.title = bilingual(std::move(en), std::move(tr));
            binding.action = override;
            binding.isEnabled = enabled;
            addBoundItem(edit, std::move(binding), key, modifiers);
        } else {
            addStandardItem(edit, bilingual(std::move(en), std::move(tr)), key, modifiers,
                            standard);
        }
    };
    const VornEditMenuOverrides none;
    // An empty overrides set is used when none is configured, so every item falls back to its
    // standard action.
    const VornEditMenuOverrides& o = overrides ? *overrides : none;
    editItem("Undo", "Geri Al", "z", command, VornStandardAction::undo, o.undo, o.canUndo);
    editItem("Redo", "Yinele", "z", command | shift, VornStandardAction::redo, o.redo, o.canRedo);
    addDivider(edit);
    editItem("Cut", "Kes", "x", command, VornStandardAction::cut, o.cut);
    editItem("Copy", "Kopyala", "c", command, VornStandardAction::copy, o.copy);
    editItem("Paste", "Yapıştır", "v", command, VornStandardAction::paste, o.paste);
    if (o.duplicate) {
        ItemBinding duplicate;
        duplicate.title = bilingual("Duplicate", "Çoğalt");
        duplicate.action = o.duplicate;
        addBoundItem(edit, std::move(duplicate), "d", command);
    }
    editItem("Select All", "Tümünü Seç", "a", command, VornStandardAction::selectAll, o.selectAll);

    // Custom menus follow Edit in configured order; an empty title function gives an empty title
    // that is never updated.
    for (const auto& custom : config.customMenus) {
        const VornMenuHandle menu = addMenuBarMenu(custom.title);
        appendElements(menu, custom.elements);
    }

    // Window menu.
    m_windowsMenu = addMenuBarMenu(bilingual("Window", "Pencere"));
    addStandardItem(m_windowsMenu, bilingual("Minimize", "Küçült"), "m", command,
                    VornStandardAction::minimizeWindow);
    // An empty configured key gives the item no shortcut.
    addStandardItem(m_windowsMenu, bilingual("Close Window", "Pencereyi Kapat"),
                    config.closeWindowKeyEquivalent, config.closeWindowModifiers,
                    VornStandardAction::closeWindow);
    addDivider(m_windowsMenu);
    addStandardItem(m_windowsMenu, bilingual("Bring All to Front", "Tümünü Öne Getir"), "", 0,
                    VornStandardAction::bringAllToFront);
    // Registered only after all of its items exist.
    m_backend.registerWindowsMenu(m_windowsMenu);
}

VornMenuHandle VornAppMenuController::addMenuBarMenu(VornMenuElement::TitleFunction title) {
    // The title is computed once now and the function is kept for recomputing on open and in
    // refreshMenuBarTitles.
    const VornMenuHandle menu = m_backend.createMenu(title ? title() : std::string());
    m_menuTitleUpdaters[menu] = std::move(title);
    m_backend.appendToMenuBar(menu);
    m_menuBarMenus.push_back(menu);
    return menu;
}

void VornAppMenuController::addBoundItem(VornMenuHandle menu, ItemBinding binding,
                                         const std::string& key, std::uint32_t modifiers) {
    const std::string title = binding.title ? binding.title() : std::string();
    const VornMenuItemHandle item =
        m_backend.addItem(menu, title, vornLinuxShortcut(key, modifiers, m_plainCommandKeys));
    if (binding.isHidden) {
        m_backend.setItemHidden(item, binding.isHidden());
    }
    m_menuItems[menu].push_back(item);
    m_itemBindings.emplace(item, std::move(binding));
}

void VornAppMenuController::addStandardItem(VornMenuHandle menu,
                                            VornMenuElement::TitleFunction title,
                                            const std::string& key, std::uint32_t modifiers,
                                            VornStandardAction action) {
    ItemBinding binding;
    binding.title = std::move(title);
    // Standard items carry no enabled or hidden condition, so isBindingEnabled always returns true
    // for them.
    binding.action = [this, action] { m_backend.performStandardAction(action); };
    addBoundItem(menu, std::move(binding), key, modifiers);
}

void VornAppMenuController::addDivider(VornMenuHandle menu, VornMenuElement::Condition isHidden) {
    const VornMenuItemHandle item = m_backend.addSeparator(menu);
    // Dividers have no binding, so their condition lives in m_hiddenChecks; a divider without one
    // is never re-evaluated.
    if (isHidden) {
        m_backend.setItemHidden(item, isHidden());
        m_hiddenChecks[item] = std::move(isHidden);
    }
    m_menuItems[menu].push_back(item);
}

void VornAppMenuController::appendElements(VornMenuHandle menu,
                                           const std::vector<VornMenuElement>& elements) {
    for (const auto& element : elements) {
        if (const auto* item = std::get_if<VornMenuElement::Item>(&element.value())) {
            ItemBinding binding;
            binding.title = item->title;
            binding.isEnabled = item->isEnabled;
            binding.isHidden = item->isHidden;
            binding.skipWhenEditingText = item->skipWhenEditingText;
            binding.action = item->action;
            // Modifiers are passed as 0 when there is no key.
            addBoundItem(menu, std::move(binding), item->keyEquivalent,
                         item->keyEquivalent.empty() ? 0 : item->modifiers);
        } else if (const auto* divider = std::get_if<VornMenuElement::Divider>(&element.value())) {
            addDivider(menu, divider->isHidden);
        } else if (const auto* sub = std::get_if<VornMenuElement::Submenu>(&element.value())) {
            // The entry is recorded in the parent's list, and m_submenuOfItem links it to the
            // nested menu for forgetItemsOf and menuNeedsUpdate. The builder is stored even when
            // empty; the items are built now and again each time the nested menu opens.
            const VornMenuHandle nested = m_backend.createMenu(sub->title ? sub->title() : "");
            const VornMenuItemHandle entry = m_backend.addSubmenu(menu, nested);
            m_menuItems[menu].push_back(entry);
            m_submenuOfItem[entry] = nested;
            m_menuTitleUpdaters[nested] = sub->title;
            m_dynamicSubmenuBuilders[nested] = sub->items;
            if (sub->items) {
                appendElements(nested, sub->items());
            }
        }
    }
}

// Recursively drops the bindings and hidden checks of the menu's items and, for submenu entries,
// the nested menu's items, title function and builder. The menu's own title function and builder
// are kept, which menuNeedsUpdate relies on. The back end is not touched; callers remove the
// toolkit items themselves.
void VornAppMenuController::forgetItemsOf(VornMenuHandle menu) {
    const auto found = m_menuItems.find(menu);
    if (found == m_menuItems.end()) {
        return;
    }
    for (const VornMenuItemHandle item : found->second) {
        m_itemBindings.erase(item);
        m_hiddenChecks.erase(item);
        if (const auto nested = m_submenuOfItem.find(item); nested != m_submenuOfItem.end()) {
            forgetItemsOf(nested->second);
            m_menuTitleUpdaters.erase(nested->second);
            m_dynamicSubmenuBuilders.erase(nested->second);
            m_submenuOfItem.erase(nested);
        }
    }
    m_menuItems.erase(found);
}

bool VornAppMenuController::isBindingEnabled(const ItemBinding& binding) const {
    // A hidden item is always disabled, and a skipWhenEditingText item is disabled while the back
    // end reports text-editing focus; with no isEnabled condition, the item is enabled.
    if (binding.isHidden && binding.isHidden()) {
        return false;
    }
    if (binding.skipWhenEditingText && m_backend.isEditingText()) {
        return false;
    }
    return binding.isEnabled ? binding.isEnabled() : true;
}

void VornAppMenuController::menuNeedsUpdate(VornMenuHandle menu) {
    // The steps run in order: the menu's own title, then the rebuild when it is a dynamic submenu,
    // then every recorded item.
    if (const auto title = m_menuTitleUpdaters.find(menu);
        title != m_menuTitleUpdaters.end() && title->second) {
        m_backend.setMenuTitle(menu, title->second());
    }
    if (const auto builder = m_dynamicSubmenuBuilders.find(menu);
        builder != m_dynamicSubmenuBuilders.end() && builder->second) {
        // The builder is copied out before the maps are rewritten by the rebuild.
        const auto build = builder->second;
        // Old handles leave the maps before the back end removes the items, and appendElements
        // records the new ones.
        forgetItemsOf(menu);
        m_backend.removeAllItems(menu);
        appendElements(menu, build());
    }
    const auto items = m_menuItems.find(menu);
    if (items == m_menuItems.end()) {
        return;
    }
    for (const VornMenuItemHandle item : items->second) {
        if (const auto bound = m_itemBindings.find(item); bound != m_itemBindings.end()) {
            const ItemBinding& binding = bound->second;
            if (binding.title) {
                m_backend.setItemTitle(item, binding.title());
            }
            // An item without a condition is explicitly shown, and submenu entries retitle their
            // nested menu here so its title is correct before it opens.
            m_backend.setItemHidden(item, binding.isHidden && binding.isHidden());
            m_backend.setItemEnabled(item, isBindingEnabled(binding));
            continue;
        }
        if (const auto nested = m_submenuOfItem.find(item); nested != m_submenuOfItem.end()) {
            if (const auto title = m_menuTitleUpdaters.find(nested->second);
                title != m_menuTitleUpdaters.end() && title->second) {
                m_backend.setMenuTitle(nested->second, title->second());
            }
        }
        if (const auto hidden = m_hiddenChecks.find(item); hidden != m_hiddenChecks.end()) {
            m_backend.setItemHidden(item, hidden->second());
        }
    }
}

void VornAppMenuController::performAction(VornMenuItemHandle item) {
    const auto bound = m_itemBindings.find(item);
    // Dividers, submenu entries and items with an empty action do nothing.
    if (bound == m_itemBindings.end() || !bound->second.action) {
        return;
    }
    // A copy: the action may rebuild menus and drop this binding while it runs.
    const auto action = bound->second.action;
    action();
}

void VornAppMenuController::refreshMenuBarTitles() {
    // Only menu-bar menus are retitled; submenu titles are refreshed when their parent opens.
    for (const VornMenuHandle menu : m_menuBarMenus) {
        if (const auto title = m_menuTitleUpdaters.find(menu);
            title != m_menuTitleUpdaters.end() && title->second) {
            m_backend.setMenuTitle(menu, title->second());
        }
    }
}

} // namespace vornkit

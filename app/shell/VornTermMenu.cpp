// The studio's own "VornTerm" menu.
#include "app/shell/VornTermMenu.h"

#include "app/shell/VornTermSuiteServices.h"
#include "kit/text/VornText.h"

namespace vornterm {

namespace {

using vornkit::VornMenuElement;
using namespace vornkit::VornKeyModifier;

} // namespace

// Does nothing when no pane has focus. Otherwise it clears the screen first and then resets the
// pane's search, so the old hits are not left pointing at text that is gone.
void clearFocusedTerminal(TermStudioViewModel& model) {
    const auto pane = model.focusedPane();
    if (!pane) {
        return;
    }
    pane->controller().clearScreen();
    // An empty query drops every hit and puts the active hit back at 0.
    pane->updateSearch("");
}

// Each title and command is a closure that holds only a weak pointer to the model. The menu can
// outlive the model: titles are worked out each time the menu is drawn, and commands quietly do
// nothing once the model is destroyed.
vornkit::VornCustomMenu makeVornTermMenu(std::weak_ptr<TermStudioViewModel> weakModel,
                                         std::function<void()> openStudioWindow) {
    // Titles follow the model's language at the moment the menu is drawn.
    const auto title = [weakModel](std::string en, std::string tr) {
        // The English and Turkish strings are moved into the returned closure, so it owns them and
        // stays valid after this builder returns.
        return [weakModel, en = std::move(en), tr = std::move(tr)] {
            const auto model = weakModel.lock();
            // Once the model is gone, no language is passed, and vornText decides which text to
            // use.
            return vornkit::vornText(en, tr, std::nullopt,
                                     model ? std::optional(model->language()) : std::nullopt);
        };
    };
    // Runs a command on the model while it exists.
    const auto on = [weakModel](std::function<void(TermStudioViewModel&)> run) {
        // Locking at click time, not at build time, keeps the menu from holding the model alive.
        return [weakModel, run = std::move(run)] {
            if (const auto model = weakModel.lock()) {
                run(*model);
            }
        };
    };
    // Raises the studio window before running the command, so a new tab or the palette appears in
    // a window that can be seen. An empty openStudioWindow is skipped and the command still runs.
    const auto openFirst = [openStudioWindow](std::function<void(TermStudioViewModel&)> run) {
        return [openStudioWindow, run = std::move(run)](TermStudioViewModel& model) {
            if (openStudioWindow) {
                openStudioWindow();
            }
            run(model);
        };
    };

    vornkit::VornCustomMenu menu;
    // The menu's own title is fixed and is not translated.
    menu.title = [] { return std::string("VornTerm"); };
    auto& e = menu.elements;
    e.push_back(VornMenuElement::item(
        title("New Local Shell Tab", "Yeni Yerel Kabuk Sekmesi"), "t", command,
        on(openFirst([](TermStudioViewModel& m) { m.openLocalShellTab(); }))));
    // A toggle, but wrapped in openFirst, so even hiding the palette brings the studio window
    // forward first.
    e.push_back(VornMenuElement::item(title("Quick Connect Palette", "Hızlı Bağlantı Paleti"), "p",
                                      command | shift, on(openFirst([](TermStudioViewModel& m) {
                                          m.setQuickConnectPresented(!m.isQuickConnectPresented());
                                      }))));
    e.push_back(VornMenuElement::divider());
    // Split Right and Split Down share the key "d" and differ only by shift. Horizontal mode is
    // the one that places the new pane to the right.
    e.push_back(VornMenuElement::item(
        title("Split Pane Right", "Bölmeyi Sağa Ayır"), "d", command,
        on([](TermStudioViewModel& m) { m.splitActiveTab(TerminalSplitMode::horizontal); })));
    e.push_back(VornMenuElement::item(
        title("Split Pane Down", "Bölmeyi Aşağı Ayır"), "d", command | shift,
        on([](TermStudioViewModel& m) { m.splitActiveTab(TerminalSplitMode::vertical); })));
    // Closes nothing when no pane is focused.
    e.push_back(VornMenuElement::item(title("Close Focused Pane", "Odaklı Bölmeyi Kapat"), "w",
                                      command, on([](TermStudioViewModel& m) {
                                          if (const auto id = m.focusedPaneID()) {
                                              m.closePane(*id);
                                          }
                                      })));
    e.push_back(VornMenuElement::divider());
    // This title reads the broadcast state each time it is drawn. With no model left it shows the
    // "Enable" wording.
    e.push_back(VornMenuElement::item(
        [weakModel] {
            const auto model = weakModel.lock();
            const auto language = model ? std::optional(model->language()) : std::nullopt;
            return model && model->isBroadcastEnabled()
                       ? vornkit::vornText("Disable Broadcast Input", "Toplu Yayın Girişini Kapat",
                                           std::nullopt, language)
                       : vornkit::vornText("Enable Broadcast Input", "Toplu Yayın Girişini Aç",
                                           std::nullopt, language);
        },
        "b", command | shift, on([](TermStudioViewModel& m) { m.requestToggleBroadcast(); })));
    // Find and Clear act on the model at click time and do not raise the window first.
    e.push_back(VornMenuElement::item(title("Find in Terminal", "Terminalde Bul"), "f", command,
                                      on([](TermStudioViewModel& m) { m.toggleFindBar(); })));
    // Goes through clearFocusedTerminal so it shares one definition of clearing with any other
    // caller.
    e.push_back(VornMenuElement::item(title("Clear Terminal", "Terminali Temizle"), "k", command,
                                      on([](TermStudioViewModel& m) { clearFocusedTerminal(m); })));
    e.push_back(VornMenuElement::divider());
    e.push_back(VornMenuElement::item(
        title("Toggle Sidebar", "Kenar Çubuğunu Aç/Kapat"), "s", command | control,
        on([](TermStudioViewModel& m) { m.setSidebarVisible(!m.isSidebarVisible()); })));
    e.push_back(VornMenuElement::item(
        title("Open SFTP in VornFerry", "VornFerry içinde SFTP Aç"), "e", command | shift,
        on([](TermStudioViewModel& m) { m.openFocusedPaneInVornFerrySFTP(); })));
    // An empty key with modifiers 0 gives this item no key equivalent.
    e.push_back(
        VornMenuElement::item(title("Import ~/.ssh/config", "~/.ssh/config İçe Aktar"), "", 0,
                              on([](TermStudioViewModel& m) { m.importSSHConfigFromDisk(); })));
    e.push_back(VornMenuElement::divider());
    // The Ctrl+Alt+K in the title is only text. The item itself binds no key.
    e.push_back(VornMenuElement::item(
        title("Open Studio Window (Ctrl+Alt+K)", "Stüdyo Penceresini Aç (Ctrl+Alt+K)"), "", 0,
        [openStudioWindow] {
            if (openStudioWindow) {
                openStudioWindow();
            }
        }));
    return menu;
}

// Builds the full menu configuration. Every closure reaches the model through the same weak
// pointer, so nothing here extends the model's life.
vornkit::VornAppMenuConfiguration
makeVornTermMenuConfiguration(std::weak_ptr<TermStudioViewModel> weakModel,
                              std::function<void()> openStudioWindow,
                              std::function<void()> openSettings) {
    vornkit::VornAppMenuConfiguration menus;
    menus.appName = "VornTerm";
    // With no model, the menus follow VornLanguage::current() instead of the studio's choice.
    menus.language = [weakModel] {
        const auto model = weakModel.lock();
        return model ? model->language() : vornkit::VornLanguage::current();
    };
    menus.onOpenSettings = std::move(openSettings);
    // The submenu reads the language through the same getter as the menus. A pick made after the
    // model is gone is dropped.
    menus.languageMenu = vornkit::VornMenuElement::languageSubmenu(
        menus.language, [weakModel](vornkit::VornLanguage language) {
            if (const auto model = weakModel.lock()) {
                model->setLanguage(language);
            }
        });
    menus.customMenus.push_back(makeVornTermMenu(weakModel, std::move(openStudioWindow)));
    // Ctrl+Shift+W closes the focused pane, so closing the window takes Ctrl+Shift+Alt+W.
    menus.closeWindowKeyEquivalent = "w";
    // Uses the same "w" key as Close Focused Pane with shift added, so the two commands do not
    // collide.
    menus.closeWindowModifiers =
        vornkit::VornKeyModifier::command | vornkit::VornKeyModifier::shift;
    // For example, version "2.0" and build number "17" give "2.0 (17)".
    menus.versionText =
        VornTermBuildInfo::version() + " (" + VornTermBuildInfo::buildNumber() + ")";
    return menus;
}

} // namespace vornterm

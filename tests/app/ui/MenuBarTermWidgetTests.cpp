// The tray controller, its menu and the popover offscreen against a real studio model; and the
// icon drawn at every tray size.
#include "app/ui/theme/TermTheme.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "app/ui/tray/MenuBarTermPopoverView.h"
#include "app/ui/tray/MenuBarTermStatusIcon.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace vornterm::testing {
namespace {

SSHHostProfile makeHost(const std::string& name) {
    return SSHHostProfile(TermUUID::generate(), name, name + ".example", 22, "ops", "", "", "", {},
                          false, 0, SSHHostColorTag::emerald, "", false);
}

// The controller is built on the fixture's model. Its callback only counts how often it is asked
// to bring the studio forward, so tests can check m_opened.
class TrayFixture : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_controller = std::make_unique<MenuBarTermController>(m_model, [this] { ++m_opened; });
    }
    void TearDown() override {
        // The controller goes first, while the model it was built on is still alive. The base
        // TearDown then terminates the panes and drops the model.
        m_controller.reset();
        StudioModelFixture::TearDown();
    }

    void addHosts(int count) {
        for (int i = 0; i < count; ++i) {
            m_model->saveHost(makeHost("host" + std::to_string(i)), std::nullopt);
        }
    }
    // Call addHosts first, because every rule takes the first host's id from the library. Ports
    // count up from 20000. The rules are saved not running, which is why the menu shows "○" and
    // the popover shows "Start".
    void addTunnels(int count) {
        for (int i = 0; i < count; ++i) {
            m_model->saveTunnel(SSHTunnelRule(TermUUID::generate(), "t" + std::to_string(i),
                                              m_model->hosts().front().id, SSHTunnelKind::local,
                                              "127.0.0.1", 20000 + i, "db", 5432, false));
        }
    }
    // Separators become "-", so menu contents compare as plain titles.
    std::vector<QString> menuTitles(QMenu* menu) {
        std::vector<QString> titles;
        for (QAction* action : menu->actions()) {
            titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }

    std::unique_ptr<MenuBarTermController> m_controller;
    int m_opened = 0;
};

TEST_F(TrayFixture, ToolTipFollowsTabsBroadcastAndLanguage) {
    ASSERT_TRUE(allPanesRunning());
    // Pane state alone re-renders nothing; the next tab change brings the counts up to date.
    m_model->openLocalShellTab();
    ASSERT_TRUE(allPanesRunning());
    // The tool tip reads 2 PTY: the session the model starts with plus the tab opened above. The
    // language change is what triggers the re-render.
    m_model->setLanguage(vornkit::VornLanguage::en);
    EXPECT_EQ(m_controller->statusItem()->toolTip(),
              QStringLiteral("VornTerm · 2 PTY · 0 Tunnels (Ctrl+Alt+K)"));
    EXPECT_EQ(m_controller->accessibleName(), QStringLiteral("VornTerm"));

    // The fixture's settings turn off broadcast confirmation, so the request enables broadcast at
    // once.
    m_model->requestToggleBroadcast();
    ASSERT_TRUE(m_model->isBroadcastEnabled());
    EXPECT_EQ(m_controller->rendering().tint, MenuBarTermStatusTint::broadcast);
    EXPECT_EQ(m_controller->accessibleName(), QStringLiteral("VornTerm Broadcast"));

    m_model->setLanguage(vornkit::VornLanguage::tr);
    EXPECT_EQ(m_controller->statusItem()->toolTip(),
              QStringLiteral("VornTerm · 2 PTY · 0 Tünel (Ctrl+Alt+K)"));
}

TEST_F(TrayFixture, ContextMenuFollowsTheLibraryAndStaleIndexesDoNothing) {
    // The same QMenu pointer is read again after hosts and tunnels are added. That shows the
    // controller rebuilds this menu in place, growing from 6 entries to 8.
    QMenu* menu = m_controller->contextMenu();
    EXPECT_EQ(menuTitles(menu).size(), 6u) << "no host or tunnel submenu without hosts";

    addHosts(2);
    addTunnels(1);
    const auto titles = menuTitles(menu);
    ASSERT_EQ(titles.size(), 8u);
    EXPECT_EQ(titles[1], QStringLiteral("SSH Hosts"));
    EXPECT_EQ(titles[2], QStringLiteral("Port Tunnels"));
    QMenu* hosts = menu->actions()[1]->menu();
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->actions()[1]->text(), QStringLiteral("host1 (ops@host1.example)"));
    EXPECT_EQ(menu->actions()[2]->menu()->actions()[0]->text(),
              QStringLiteral("○ t0 (127.0.0.1:20000 → db:5432)"));

    // The list shrank while the menu was open: the old second entry now points nowhere.
    QAction* stale = hosts->actions()[1];
    const std::size_t tabs = m_model->tabs().size();
    // Two hosts become one, so the stale action's index 1 is out of range. Toggling tunnel 5 is
    // past the single rule. Neither may open a tab, call the studio callback or start a tunnel.
    m_model->deleteHost(m_model->hosts()[1]);
    stale->trigger();
    m_controller->menuToggleTunnel(5);
    EXPECT_EQ(m_model->tabs().size(), tabs);
    EXPECT_EQ(m_opened, 0);
    EXPECT_EQ(m_model->activeTunnelCount(), 0u);

    // A valid index connects in a new tab and brings the studio forward.
    m_controller->menuConnectHost(0);
    EXPECT_EQ(m_model->tabs().size(), tabs + 1);
    EXPECT_EQ(m_opened, 1);
}

TEST_F(TrayFixture, TaskbarEntryItemSavesTheInvertedSetting) {
    bool told = false;
    m_model->onHideDockIconChanged = [&](bool hidden) { told = hidden; };
    ASSERT_FALSE(m_model->settings().hideDockIcon);
    // The item flips the saved setting from false to true and reports the new value through
    // onHideDockIconChanged. Its title then offers the opposite action, at index 3 because there
    // are no hosts.
    m_controller->menuToggleDock();
    EXPECT_TRUE(m_model->settings().hideDockIcon);
    EXPECT_TRUE(told);
    EXPECT_EQ(menuTitles(m_controller->contextMenu())[3], QStringLiteral("Show Taskbar Entry"));
}

TEST_F(TrayFixture, PopoverListsSixHostsThreeTunnelsAndSwitchesLanguageAtOnce) {
    MenuBarTermPopoverView* popover = m_controller->popover();
    EXPECT_FALSE(popover->tunnelsBlock()->isVisibleTo(popover));
    EXPECT_TRUE(popover->emptyHostsLabel()->isVisibleTo(popover));
    EXPECT_EQ(popover->width(), MenuBarTermPopoverView::kWidth);

    // Nine hosts show a count of 9 but only six rows, and four tunnels show three rows. With
    // tunnels present, the tunnels block appears and the empty-hosts label hides.
    addHosts(9);
    addTunnels(4);
    EXPECT_EQ(popover->hostCountLabel()->text(), QStringLiteral("9"));
    EXPECT_EQ(popover->hostRows().size(), 6u);
    EXPECT_EQ(popover->tunnelRows().size(), 3u);
    EXPECT_TRUE(popover->tunnelsBlock()->isVisibleTo(popover));
    EXPECT_FALSE(popover->emptyHostsLabel()->isVisibleTo(popover));
    const auto toggleText = [&] {
        return popover->tunnelRows()[0]->findChild<QPushButton*>(QStringLiteral("toggle"))->text();
    };
    EXPECT_EQ(toggleText(), QStringLiteral("Start"));

    // No reopening or refresh call happens between setLanguage and the checks. The popover must
    // retranslate its visible texts from the language change alone.
    m_model->setLanguage(vornkit::VornLanguage::tr);
    EXPECT_TRUE(popover->statusLine()->text().endsWith(QStringLiteral("Tünel")));
    EXPECT_EQ(popover->localShellButton()->text(), QStringLiteral("Yerel Kabuk"));
    EXPECT_EQ(popover->paletteButton()->text(), QStringLiteral("Palet"));
    EXPECT_EQ(popover->openStudioButton()->text(), QStringLiteral("Stüdyoyu Aç"));
    EXPECT_EQ(popover->quitButton()->text(), QStringLiteral("Çıkış"));
    EXPECT_EQ(toggleText(), QStringLiteral("Başlat"));
    EXPECT_EQ(popover->hostRows()[0]->findChild<QToolButton*>(QStringLiteral("sftp"))->toolTip(),
              QStringLiteral("VornFerry SFTP"));
}

TEST_F(TrayFixture, PopoverButtonsActAndOpenTheStudioWhereTheyShould) {
    addHosts(1);
    MenuBarTermPopoverView* popover = m_controller->popover();
    const std::size_t tabs = m_model->tabs().size();

    // Every button that acts also calls the open callback: the palette presents quick connect, and
    // the local shell and host connect buttons each add one tab.
    popover->paletteButton()->click();
    EXPECT_TRUE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_opened, 1);

    popover->localShellButton()->click();
    EXPECT_EQ(m_model->tabs().size(), tabs + 1);
    EXPECT_EQ(m_opened, 2);

    popover->hostRows()[0]->findChild<QToolButton*>(QStringLiteral("connect"))->click();
    EXPECT_EQ(m_model->tabs().size(), tabs + 2);
    EXPECT_EQ(m_opened, 3);
}

TEST(MenuBarTermStatusIcon, BadgeIsDrawnAtEveryTraySize) {
    const QColor panelText = TermTheme::color(TermTheme::Role::primaryText);
    const auto idle = MenuBarTermStatusRendering::make(1, 0, false, vornkit::VornLanguage::en);
    const auto busy = MenuBarTermStatusRendering::make(1, 3, false, vornkit::VornLanguage::en);
    // For each tray size, an icon with no tunnels is compared with one that has three. Only the
    // tunnel count differs between the two renderings.
    for (const int size : MenuBarTermStatusIcon::kSizes) {
        SCOPED_TRACE(size);
        const QImage plain = MenuBarTermStatusIcon::pixmap(idle, size, panelText).toImage();
        const QImage badged = MenuBarTermStatusIcon::pixmap(busy, size, panelText).toImage();
        ASSERT_EQ(plain.size(), QSize(size, size));
        // Low in the badge, below the symbol: transparent without tunnels, the badge with them.
        const int badgeHeight = std::max(9, int(std::lround(size * 0.58)));
        const QPoint underSymbol(size - badgeHeight / 2, size - 1);
        EXPECT_EQ(qAlpha(plain.pixel(underSymbol)), 0);
        EXPECT_GT(qAlpha(badged.pixel(underSymbol)), 160);
        // The symbol takes the tunnels colour with them, the panel's text colour without.
        const QPoint body(size / 2, int(std::ceil(size * 0.16)) + 1);
        const auto near = [](QRgb a, QColor b) {
            return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2 &&
                   std::abs(qBlue(a) - b.blue()) <= 2 && qAlpha(a) == 255;
        };
        EXPECT_TRUE(near(plain.pixel(body), panelText))
            << std::hex << plain.pixel(body) << " " << panelText.rgba();
        EXPECT_TRUE(near(badged.pixel(body), QColor::fromRgbF(0.486f, 0.643f, 1.0f)))
            << std::hex << badged.pixel(body);
    }
}

} // namespace
} // namespace vornterm::testing

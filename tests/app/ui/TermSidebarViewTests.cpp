// The sidebar against a live model with a temporary vault: cards call their operations, lists
// follow the library and the filters, texts follow the interface language, the log viewer follows
// the log, and a real tunnel drives the badge and "Stop All".
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "app/ui/sidebar/TermLogViewer.h"
#include "app/ui/sidebar/TermSidebarCards.h"
#include "app/ui/sidebar/TermSidebarView.h"
#include "app/ui/sidebar/TermSidebarWidgets.h"
#include "app/ui/theme/TermTheme.h"
#include "core/ssh/SSHHostColorTag.h"
#include "tests/app/shell/StudioMenuBar.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>

namespace vornterm::testing {
namespace {

// Each call makes a new UUID, so two profiles with the same name are still different hosts. Group,
// tags and user default to empty, none and "me".
SSHHostProfile profile(std::string name, std::string group = "", std::vector<std::string> tags = {},
                       std::string user = "me") {
    // Port 1 on the loopback refuses at once, so a connected pane ends quickly.
    return SSHHostProfile(TermUUID::generate(), std::move(name), "127.0.0.1", 1, std::move(user),
                          "", "", std::move(group), std::move(tags), false, 0,
                          SSHHostColorTag::cyan, "", false);
}

// Builds a snippet with a fresh UUID and an empty fourth text field; only autoExecute varies
// beyond the given texts.
CommandSnippet makeSnippet(std::string title, std::string group, std::string templateText,
                           bool autoExecute = true) {
    return CommandSnippet(TermUUID::generate(), std::move(title), std::move(group),
                          std::move(templateText), "", autoExecute);
}

// Reads the host name of each card in display order, so a test can compare the sidebar's order
// with the library's order.
std::vector<std::string> cardHostNames(const TermSidebarView& sidebar) {
    std::vector<std::string> names;
    for (TermHostCard* card : sidebar.hostCards()) {
        names.push_back(card->host()->name);
    }
    return names;
}

class SidebarTest : public StudioModelFixture {
protected:
    // A sidebar shown at its real size, so its lists lay out their cards.
    std::unique_ptr<TermSidebarView> showSidebar() {
        // The sidebar stands alone rather than inside a window, sized 300 by 900. Events are
        // processed before returning so the lists have laid out their cards when the caller
        // queries them.
        auto sidebar = std::make_unique<TermSidebarView>(m_model);
        sidebar->resize(300, 900);
        sidebar->show();
        QApplication::processEvents();
        return sidebar;
    }

    // The list is copied into a local first; deleting through the model then changes only the
    // model's list, not the one being iterated.
    void removeStarterSnippets() {
        const auto snippets = m_model->snippets();
        for (const auto& snippet : snippets) {
            m_model->deleteSnippet(snippet);
        }
    }
};

// Each card button must reach its model operation: edit presents the editor with that host, new
// presents it with none, connect opens a tab, split adds a second pane, and delete removes the
// host.
TEST_F(SidebarTest, HostCardButtonsCallTheirOperations) {
    const auto alpha = profile("alpha");
    const auto beta = profile("beta");
    m_model->saveHost(alpha, std::nullopt);
    m_model->saveHost(beta, std::nullopt);
    auto sidebar = showSidebar();
    ASSERT_EQ(cardHostNames(*sidebar), (std::vector<std::string>{"alpha", "beta"}));

    sidebar->hostCards()[1]->editButton()->click();
    EXPECT_TRUE(m_model->isHostEditorPresented());
    EXPECT_EQ(m_model->editingHost(), beta);
    m_model->setHostEditorPresented(false);

    sidebar->newHostButton()->click();
    EXPECT_TRUE(m_model->isHostEditorPresented());
    EXPECT_FALSE(m_model->editingHost().has_value());
    m_model->setHostEditorPresented(false);

    const std::size_t tabsBefore = m_model->tabs().size();
    sidebar->hostCards()[0]->connectButton()->click();
    ASSERT_EQ(m_model->tabs().size(), tabsBefore + 1);
    ASSERT_TRUE(m_model->activeTab()->primaryPane->hostProfile());
    EXPECT_EQ(m_model->activeTab()->primaryPane->hostProfile()->name, "alpha");

    // Split on beta's card goes into the tab that alpha's connect just made active. The tab count
    // stays the same and that tab gains a horizontal secondary pane.
    sidebar->hostCards()[1]->splitButton()->click();
    EXPECT_EQ(m_model->tabs().size(), tabsBefore + 1);
    ASSERT_TRUE(m_model->activeTab()->secondaryPane);
    EXPECT_EQ(m_model->activeTab()->splitMode, TerminalSplitMode::horizontal);
    EXPECT_EQ(m_model->activeTab()->secondaryPane->hostProfile()->name, "beta");

    // Delete acts at once, even on the card that holds the focus.
    sidebar->hostCards()[0]->deleteButton()->setFocus();
    // Focus is put on the delete button first; deleting the very card that owns the focus must
    // still act at once and rebuild the list.
    sidebar->hostCards()[0]->deleteButton()->click();
    EXPECT_EQ(m_model->hosts().size(), 1u);
    EXPECT_EQ(cardHostNames(*sidebar), std::vector<std::string>{"beta"});
    EXPECT_TRUE(sidebar->hostEmptyState()->isHidden() ||
                !sidebar->hostEmptyState()->isVisibleTo(sidebar.get()));
    // After the first delete the list was rebuilt, so index 0 is now beta's card; deleting it
    // empties the library and shows the empty state.
    sidebar->hostCards()[0]->deleteButton()->click();
    EXPECT_TRUE(m_model->hosts().empty());
    EXPECT_TRUE(sidebar->hostCards().empty());
    EXPECT_TRUE(sidebar->hostEmptyState()->isVisible());
}

// The query "  PROD " matches the groups "production" and "Production", so matching ignores case
// and surrounding spaces. The search state still keeps the raw text, and the results keep library
// order: web, then db.
TEST_F(SidebarTest, HostFilterNarrowsKeepsLibraryOrderAndSurvivesSectionsAndHiding) {
    m_model->saveHost(profile("web", "production", {"nginx", "edge", "third-tag"}), std::nullopt);
    m_model->saveHost(profile("db", "Production", {"sql"}), std::nullopt);
    m_model->saveHost(profile("ci", "", {}, "jenkins"), std::nullopt);
    TermStudioWindow window(m_model);
    window.show();
    TermSidebarView& sidebar = *window.sidebar();
    QApplication::processEvents();

    QTest::keyClicks(sidebar.hostFilter(), "  PROD ");
    EXPECT_EQ(sidebar.searchState().hostQuery(), "  PROD ");
    EXPECT_EQ(cardHostNames(sidebar), (std::vector<std::string>{"web", "db"}));
    EXPECT_TRUE(sidebar.hostFilter()->clearAction()->isVisible());

    sidebar.hostFilter()->clear();
    QTest::keyClicks(sidebar.hostFilter(), "third");
    // "third" matches web through its third tag, even though the card draws only the first two
    // tags.
    EXPECT_EQ(cardHostNames(sidebar), std::vector<std::string>{"web"});
    // Only the first two tags are drawn on the card.
    EXPECT_EQ(sidebar.hostCards()[0]->badgeTexts(),
              (std::vector<QString>{QStringLiteral("#nginx"), QStringLiteral("#edge")}));

    // setText without key presses filters as well, so filtering follows the text change itself.
    // With no match, the empty state shows its import button.
    sidebar.hostFilter()->setText(QStringLiteral("nothing-matches"));
    EXPECT_TRUE(sidebar.hostCards().empty());
    EXPECT_TRUE(sidebar.hostEmptyState()->isVisible());
    EXPECT_TRUE(sidebar.emptyImportButton()->isVisible());

    // The filter survives switching sections and hiding the sidebar.
    m_model->setSelectedSidebarSection(TermSidebarSection::snippets);
    // Switching section and hiding the sidebar must not reset the filter; after showing it again
    // its width is back to 300.
    m_model->setSidebarVisible(false);
    EXPECT_FALSE(sidebar.isVisible());
    m_model->setSidebarVisible(true);
    m_model->setSelectedSidebarSection(TermSidebarSection::hosts);
    EXPECT_TRUE(sidebar.isVisible());
    EXPECT_EQ(sidebar.width(), 300);
    EXPECT_EQ(sidebar.hostFilter()->text(), QStringLiteral("nothing-matches"));

    // Triggering the clear action empties the field, hides the action again, and restores all
    // three hosts in library order.
    sidebar.hostFilter()->clearAction()->trigger();
    EXPECT_EQ(sidebar.hostFilter()->text(), QString());
    EXPECT_FALSE(sidebar.hostFilter()->clearAction()->isVisible());
    EXPECT_EQ(cardHostNames(sidebar), (std::vector<std::string>{"web", "db", "ci"}));
}

// With no saved host, the New Tunnel button is disabled. A rule pointing at an unknown host id
// shows "Missing Host", and starting it gives an error toast instead of a running tunnel.
TEST_F(SidebarTest, TunnelsNeedAHostAndNameAMissingOne) {
    auto sidebar = showSidebar();
    m_model->setSelectedSidebarSection(TermSidebarSection::tunnels);
    EXPECT_FALSE(sidebar->newTunnelButton()->isEnabled());
    EXPECT_TRUE(sidebar->tunnelEmptyState()->isVisible());
    EXPECT_TRUE(sidebar->tunnelBadge()->isHidden());
    EXPECT_TRUE(sidebar->stopAllButton()->isHidden());

    const SSHTunnelRule orphan(TermUUID::generate(), "orphan", TermUUID::generate(),
                               SSHTunnelKind::dynamicSOCKS5, "127.0.0.1", 10800, "", 0, false);
    m_model->saveTunnel(orphan);
    ASSERT_EQ(sidebar->tunnelCards().size(), 1u);
    TermTunnelCard* card = sidebar->tunnelCards()[0];
    EXPECT_EQ(card->viaText(), QStringLiteral("via Missing Host"));
    EXPECT_EQ(card->statusText(), QStringLiteral("Stopped"));
    EXPECT_EQ(card->toggleButton()->text(), QStringLiteral("Start"));
    card->toggleButton()->click();
    ASSERT_TRUE(m_model->toastMessage());
    EXPECT_TRUE(m_model->toastIsError());

    // Saving any host enables New Tunnel, even though the orphan rule still points elsewhere.
    m_model->saveHost(profile("gateway"), std::nullopt);
    EXPECT_TRUE(sidebar->newTunnelButton()->isEnabled());
    sidebar->newTunnelButton()->click();
    EXPECT_TRUE(m_model->isTunnelEditorPresented());
    EXPECT_FALSE(m_model->editingTunnel().has_value());
    m_model->setTunnelEditorPresented(false);
    sidebar->tunnelCards()[0]->editButton()->click();
    EXPECT_EQ(m_model->editingTunnel(), orphan);
    m_model->setTunnelEditorPresented(false);

    sidebar->tunnelCards()[0]->deleteButton()->click();
    EXPECT_TRUE(m_model->tunnels().empty());
    EXPECT_TRUE(sidebar->tunnelCards().empty());
    EXPECT_TRUE(sidebar->tunnelEmptyState()->isVisible());
}

// The group picker lists "All" and then the groups in alphabetical order. Ops was saved first yet
// follows Diagnostics. The picker is 105 pixels wide.
TEST_F(SidebarTest, SnippetGroupsNarrowAndRunLabelsFollowBroadcast) {
    removeStarterSnippets();
    m_model->saveSnippet(makeSnippet("Disk usage", "Ops", "df -h"));
    m_model->saveSnippet(makeSnippet("Ping", "Diagnostics", "ping -c 1 {{host}} {{count}}", false));
    m_model->saveSnippet(makeSnippet("Tail syslog", "Ops", "tail -f /var/log/syslog"));
    auto sidebar = showSidebar();
    m_model->setSelectedSidebarSection(TermSidebarSection::snippets);
    QComboBox* picker = sidebar->groupPicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Diagnostics"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Ops"));
    EXPECT_EQ(picker->width(), 105);

    const auto titles = [&] {
        std::vector<std::string> out;
        for (TermSnippetCard* card : sidebar->snippetCards()) {
            out.push_back(card->snippet()->title);
        }
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Disk usage", "Ping", "Tail syslog"}));
    // Index 2 is "Ops". As with the settings picker, activated is emitted by hand because
    // setCurrentIndex does not send it.
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Disk usage", "Tail syslog"}));
    // "TAIL" matches "Tail syslog" regardless of case. Going back to "All" keeps this text filter
    // in force.
    QTest::keyClicks(sidebar->snippetFilter(), "TAIL");
    EXPECT_EQ(titles(), std::vector<std::string>{"Tail syslog"});
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(sidebar->searchState().selectedSnippetGroup(), "All");
    EXPECT_EQ(titles(), std::vector<std::string>{"Tail syslog"});
    sidebar->snippetFilter()->clear();
    ASSERT_EQ(titles().size(), 3u);

    const auto cards = sidebar->snippetCards();
    // Disk usage runs directly ("Run") while Ping shows "Insert". Ping's variable chips follow
    // template order: {{host}}, then {{count}}.
    EXPECT_EQ(cards[0]->runButton()->text(), QStringLiteral("Run"));
    EXPECT_EQ(cards[1]->runButton()->text(), QStringLiteral("Insert"));
    EXPECT_EQ(cards[1]->variableTexts(),
              (std::vector<QString>{QStringLiteral("{{host}}"), QStringLiteral("{{count}}")}));
    EXPECT_TRUE(cards[0]->variableTexts().empty());
    // With broadcast on, every card's run button reads "Broadcast" whatever its own mode.
    m_model->requestToggleBroadcast();
    ASSERT_TRUE(m_model->isBroadcastEnabled());
    for (TermSnippetCard* card : sidebar->snippetCards()) {
        EXPECT_EQ(card->runButton()->text(), QStringLiteral("Broadcast"));
    }

    // Running Ping, which has variables, only sets a pending run snippet. It is cleared by hand so
    // the following actions start without one.
    sidebar->snippetCards()[1]->runButton()->click();
    EXPECT_TRUE(m_model->pendingRunSnippet().has_value());
    m_model->setPendingRunSnippet(std::nullopt);
    sidebar->snippetCards()[0]->editButton()->click();
    EXPECT_EQ(m_model->editingSnippet()->title, "Disk usage");
    EXPECT_TRUE(m_model->isSnippetEditorPresented());
    // Deleting the first card removes Disk usage; the other two keep their order.
    sidebar->snippetCards()[0]->deleteButton()->click();
    EXPECT_EQ(m_model->snippets().size(), 2u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Ping", "Tail syslog"}));
}

// Switching to Turkish must retitle the sidebar, the window header and the workspace in place.
// Switching back to English leaves later tests in English.
TEST_F(SidebarTest, SwitchingToTurkishRetitlesEverythingInPlace) {
    m_model->saveHost(profile("alpha"), std::nullopt);
    TermStudioWindow window(m_model);
    window.show();
    TermSidebarView& sidebar = *window.sidebar();
    QApplication::processEvents();
    TermHostCard* card = sidebar.hostCards().at(0);
    EXPECT_EQ(card->connectButton()->text(), QStringLiteral("SSH"));

    m_model->setLanguage(vornkit::VornLanguage::tr);
    // Each entry pairs a text read right after the language switch with its expected UTF-8
    // literal. All reads happen when the array is built, before the workspace refresh.
    struct Expect {
        QString actual;
        const char* turkish;
    };
    const Expect expectations[] = {
        {sidebar.sectionButton(TermSidebarSection::hosts)->text(), "Sunucular"},
        {sidebar.sectionButton(TermSidebarSection::tunnels)->text(), "Tüneller"},
        {sidebar.sectionButton(TermSidebarSection::snippets)->text(), "Kısayollar"},
        {sidebar.sectionButton(TermSidebarSection::versionAndLogs)->text(), "Log"},
        {sidebar.newHostButton()->text(), "Yeni Sunucu"},
        {sidebar.hostFilter()->placeholderText(), "Sunucu, etiket, grup ara..."},
        {sidebar.newTunnelButton()->text(), "Yeni Tünel"},
        {sidebar.groupPicker()->itemText(0), "Tümü"},
        {sidebar.hostCards().at(0)->connectButton()->text(), "Bağlan"},
        {sidebar.hostCards().at(0)->splitButton()->toolTip(), "Bölünmüş Pencerede Bağlan"},
        {window.newShellButton()->text(), "Yeni Kabuk"},
        {window.quickConnectButton()->text(), "Hızlı Bağlan"},
        {window.settingsButton()->toolTip(), "Terminal Ayarları"},
        {window.sidebarToggleButton()->toolTip(), "Kenar Çubuğunu Aç/Kapat (Ctrl+Shift+S)"},
        {window.workspace()->clearButton()->toolTip(), "Terminali Temizle (Ctrl+Shift+K)"},
        {window.workspace()->findField()->placeholderText(), "Geçmiş ve ekranda ara..."},
    };
    // The refresh makes the workspace build its pane containers, so the reconnect button exists to
    // be checked.
    window.workspace()->refreshNow();
    ASSERT_FALSE(window.workspace()->paneContainers().empty());
    EXPECT_EQ(window.workspace()->paneContainers()[0]->reconnectButton()->text(),
              QStringLiteral("Yeniden Bağlan"));
    for (const Expect& e : expectations) {
        EXPECT_EQ(e.actual, QString::fromUtf8(e.turkish));
    }
    // The same card widget, retitled rather than rebuilt.
    EXPECT_EQ(sidebar.hostCards().at(0), card);

    m_model->setLanguage(vornkit::VornLanguage::en);
    EXPECT_EQ(sidebar.sectionButton(TermSidebarSection::hosts)->text(), QStringLiteral("Hosts"));
    EXPECT_EQ(window.newShellButton()->text(), QStringLiteral("New Shell"));
}

// Each header button must toggle or set its model flag. The quick-connect button works as a
// toggle, and New Shell adds exactly one tab.
TEST_F(SidebarTest, HeaderButtonsSetThePresentationFlags) {
    TermStudioWindow window(m_model);
    window.show();
    QApplication::processEvents();
    window.sidebarToggleButton()->click();
    EXPECT_FALSE(m_model->isSidebarVisible());
    EXPECT_FALSE(window.sidebar()->isVisible());
    window.sidebarToggleButton()->click();
    EXPECT_TRUE(m_model->isSidebarVisible());
    window.quickConnectButton()->click();
    EXPECT_TRUE(m_model->isQuickConnectPresented());
    window.quickConnectButton()->click();
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    window.settingsButton()->click();
    EXPECT_TRUE(m_model->isSettingsPresented());
    m_model->setSettingsPresented(false);
    window.broadcastButton()->click();
    EXPECT_TRUE(m_model->isBroadcastEnabled());
    const std::size_t tabs = m_model->tabs().size();
    window.newShellButton()->click();
    EXPECT_EQ(m_model->tabs().size(), tabs + 1);

    // Ctrl+Shift+S, a key of the main menu, toggles the sidebar too.
    StudioMenuBar menuBar(m_model, window);
    // Every menu action bound to Ctrl+Shift+S is triggered directly. The sidebar was visible
    // before, so it ends hidden.
    for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)) {
            action->trigger();
        }
    }
    EXPECT_FALSE(m_model->isSidebarVisible());
}

// The host's name, group, tags, notes and proxy jump are 10000-character strings. The name also
// carries a newline, a control byte, escaped multibyte text and an emoji. Each card must stay
// within the 300-pixel sidebar at the list's row height, with a shortened single-line name and its
// delete button inside the card.
TEST_F(SidebarTest, LongRightToLeftAndControlTextStaysInsideItsCard) {
    const std::string huge(10000, 'W');
    auto host = profile(huge + "\n\x07" + "\xD7\xA9\xD7\xA8\xD7\xAA" + "🚀", huge,
                        {"\xD7\xA2\xD7\x91" + huge, "🔥\t" + huge, "third"});
    host.notes = huge;
    host.proxyJump = huge;
    m_model->saveHost(host, std::nullopt);
    m_model->saveHost(profile("plain"), std::nullopt);
    auto sidebar = showSidebar();
    const auto cards = sidebar->hostCards();
    ASSERT_EQ(cards.size(), 2u);
    for (TermHostCard* card : cards) {
        // The first 8 bytes of the name label the failing card in the output: "WWWWWWWW" for the
        // long host, "plain" for the other.
        SCOPED_TRACE(card->host()->name.substr(0, 8));
        EXPECT_LE(card->width(), 300);
        EXPECT_EQ(card->height(), sidebar->hostList()->rowHeight());
        EXPECT_LE(card->nameLabel()->text().size(), 200);
        EXPECT_FALSE(card->nameLabel()->text().contains(QLatin1Char('\n')));
        const QRect deleteArea = card->deleteButton()->geometry();
        EXPECT_LE(deleteArea.right(), card->width());
        EXPECT_GT(deleteArea.width(), 0);
    }
    // Both cards are as tall as each other: the long one did not push its buttons away.
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
}

// The log viewer must show new entries newest first and filter them by level and by text. It must
// export to a file, fail on a missing directory, count unreadable lines, and clear its list. The
// version label is refreshed with retranslate after the metadata is registered.
TEST_F(SidebarTest, LogViewerShowsNewEntriesFiltersThemAndReportsBadLines) {
    vornkit::VornAppVersion::registerBundleMetadata("9.8.7", "654");
    auto sidebar = showSidebar();
    m_model->setSelectedSidebarSection(TermSidebarSection::versionAndLogs);
    TermLogViewer* viewer = sidebar->logViewer();
    viewer->retranslate();
    EXPECT_TRUE(viewer->versionLabel()->text().contains(QStringLiteral("9.8.7")));
    EXPECT_TRUE(viewer->versionLabel()->text().contains(QStringLiteral("654")));
    // Reports whether any listed row contains the given text.
    const auto shown = [viewer](const QString& text) {
        QListWidget* list = viewer->entryList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().contains(text)) {
                return true;
            }
        }
        return false;
    };

    // Entries reach the viewer asynchronously, so each one is awaited for up to five seconds.
    m_model->logger().info("sidebar info entry", "lifecycle");
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("sidebar info entry")); }, 5000));
    m_model->logger().error("sidebar error entry", "tunnel");
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("sidebar error entry")); }, 5000));
    // Newest first.
    EXPECT_TRUE(viewer->entryList()->item(0)->text().contains(QStringLiteral("error entry")));
    EXPECT_TRUE(viewer->entryList()->item(0)->text().contains(QStringLiteral("ERROR")));

    // Index 4 of the level filter keeps only errors, per the note beside it; index 0 removes the
    // level filter again.
    viewer->levelFilter()->setCurrentIndex(4); // errors only
    EXPECT_TRUE(shown(QStringLiteral("sidebar error entry")));
    EXPECT_FALSE(shown(QStringLiteral("sidebar info entry")));
    viewer->levelFilter()->setCurrentIndex(0);
    // "INFO ENTRY" matches the lowercase entry, so the text filter ignores case; exactly one row
    // remains.
    viewer->textFilter()->setText(QStringLiteral("INFO ENTRY"));
    EXPECT_TRUE(shown(QStringLiteral("sidebar info entry")));
    EXPECT_FALSE(shown(QStringLiteral("sidebar error entry")));
    EXPECT_EQ(viewer->entryList()->count(), 1);
    viewer->textFilter()->clear();

    const auto exported = m_dir / "export.txt";
    ASSERT_TRUE(viewer->exportTo(QString::fromStdString(exported.string())));
    std::ifstream in(exported);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The exported line holds level, version with build, category and message in that order.
    EXPECT_NE(text.find("[ERROR] [v9.8.7#654] [tunnel] sidebar error entry"), std::string::npos);
    EXPECT_FALSE(viewer->exportTo(QString::fromStdString((m_dir / "no/such/dir/x.txt").string())));

    {
        // The stream is scoped so it flushes and closes before the logger appends its next entry.
        std::ofstream out(m_model->logger().currentLogFileURL(), std::ios::app);
        out << "not json at all\n{\"half\": \n";
    }
    m_model->logger().info("after the bad lines", "lifecycle");
    ASSERT_TRUE(pumpUntil([&] { return shown(QStringLiteral("after the bad lines")); }, 5000));
    EXPECT_TRUE(shown(QStringLiteral("sidebar info entry")));
    // Both appended lines count as unreadable: the plain text and the half object. Earlier valid
    // entries stay listed.
    EXPECT_TRUE(viewer->statusLabel()->text().contains(QStringLiteral("2 unreadable")))
        << viewer->statusLabel()->text().toStdString();

    viewer->clearButton()->click();
    EXPECT_EQ(viewer->entryList()->count(), 0);
}

// A tunnel started from its card against a private sshd drives the tab badge and "Stop All".
class SidebarTunnelServerTest : public SidebarTest {
protected:
    // SetUp starts a private sshd and skips the test if it does not start. It stops the fixture's
    // panes, then replaces the model with one whose tunnel supervisor runs ssh through the
    // server's wrapper. The new model gets its own vault2 and logs2 directories.
    void SetUp() override {
        SidebarTest::SetUp();
        if (!m_server.start()) {
            GTEST_SKIP() << "no private sshd: " << m_server.log();
        }
        ASSERT_TRUE(m_echo.isListening());
        // A model whose supervisor runs ssh through the server's client wrapper.
        for (const auto& pane : m_model->allOpenPanes()) {
            pane->controller().terminate();
        }
        SSHTunnelSupervisor::Options options;
        options.executablePath = m_server.wrapperPath();
        auto logger =
            std::make_shared<vornkit::VornAppLogger>("VornTerm", m_dir / "logs2", 1 << 20, 1);
        logger->setSystemLog(nullptr);
        TermStudioDependencies deps;
        deps.vaultStore = std::make_shared<TermVaultStore>(m_dir / "vault2");
        deps.tunnelSupervisor = std::make_shared<SSHTunnelSupervisor>(options);
        deps.logger = logger;
        deps.uiPort = std::make_shared<TermQtUIPort>(QApplication::instance());
        deps.clipboard = std::make_shared<TermQtClipboard>();
        deps.commandBus = m_commandBus.get();
        deps.telemetryBus = m_telemetryBus.get();
        deps.homeDirectory = (m_dir / "home").string();
        deps.language = vornkit::VornLanguage::en;
        m_model = TermStudioViewModel::create(std::move(deps));
    }

    // Running tunnels are stopped before the base teardown; the null check covers a model that was
    // never created.
    void TearDown() override {
        if (m_model) {
            m_model->tunnelSupervisor().stopAll();
        }
        SidebarTest::TearDown();
    }

    PrivateSSHServer m_server;
    EchoServer m_echo;
};

// A local forward from a free port to the echo server goes through the loopback host. Starting it
// from the card must show ACTIVE with the PID, a success-coloured dot, a badge of "1" and Stop
// All. Stop All must return the card and header to their stopped state.
TEST_F(SidebarTunnelServerTest, AnActiveTunnelShowsItsBadgePidAndStopAll) {
    const auto host = loopbackProfile(m_server.port());
    m_model->saveHost(host, std::nullopt);
    SSHTunnelRule rule(TermUUID::generate(), "echo", host.id, SSHTunnelKind::local, "127.0.0.1",
                       freeLocalPort(), "127.0.0.1", m_echo.port(), false);
    m_model->saveTunnel(rule);
    auto sidebar = showSidebar();
    m_model->setSelectedSidebarSection(TermSidebarSection::tunnels);
    ASSERT_EQ(sidebar->tunnelCards().size(), 1u);
    EXPECT_TRUE(sidebar->tunnelBadge()->isHidden());
    EXPECT_TRUE(sidebar->stopAllButton()->isHidden());

    sidebar->tunnelCards()[0]->toggleButton()->click();
    // Startup through the real sshd can be slow, so up to 15 seconds are allowed; the server log
    // is printed on failure.
    ASSERT_TRUE(pumpUntil(
        [&] { return m_model->status(rule).kind() == SSHTunnelStatus::Kind::active; }, 15000))
        << m_server.log();
    TermTunnelCard* card = sidebar->tunnelCards()[0];
    EXPECT_EQ(card->statusText(),
              QStringLiteral("ACTIVE · PID %1").arg(m_model->status(rule).pid()));
    EXPECT_EQ(card->toggleButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(card->statusDot()->color(), TermTheme::color(TermTheme::Role::success));
    EXPECT_FALSE(sidebar->tunnelBadge()->isHidden());
    EXPECT_EQ(sidebar->tunnelBadge()->text(), QStringLiteral("1"));
    EXPECT_FALSE(sidebar->stopAllButton()->isHidden());

    sidebar->stopAllButton()->click();
    ASSERT_TRUE(pumpUntil(
        [&] { return m_model->status(rule).kind() == SSHTunnelStatus::Kind::stopped; }, 10000));
    EXPECT_TRUE(sidebar->tunnelBadge()->isHidden());
    EXPECT_TRUE(sidebar->stopAllButton()->isHidden());
    EXPECT_EQ(sidebar->tunnelCards()[0]->statusText(), QStringLiteral("Stopped"));
    EXPECT_EQ(sidebar->tunnelCards()[0]->toggleButton()->text(), QStringLiteral("Start"));

    // Deleting an active tunnel leaves an empty, consistent list.
    sidebar->tunnelCards()[0]->toggleButton()->click();
    // isRunning is waited for rather than active, so the delete may happen while the tunnel is
    // still starting or already up.
    ASSERT_TRUE(pumpUntil([&] { return m_model->status(rule).isRunning(); }, 5000));
    sidebar->tunnelCards()[0]->deleteButton()->click();
    EXPECT_TRUE(sidebar->tunnelCards().empty());
    // The card list empties at once, but the badge only hides once the supervisor reports the
    // tunnel gone, hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return sidebar->tunnelBadge()->isHidden(); }, 5000));
}

} // namespace
} // namespace vornterm::testing

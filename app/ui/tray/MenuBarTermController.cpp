// The tray icon, its popover and its context menu, bound to the studio model.
#include "app/ui/tray/MenuBarTermController.h"

#include "app/ui/theme/TermTheme.h"
#include "app/ui/tray/MenuBarTermPopoverView.h"
#include "app/ui/tray/MenuBarTermStatusIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>

namespace vornterm {

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8, so the Turkish titles keep
// their letters.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A click on the icon arrives just after the outside click that closed the popover.
constexpr qint64 kReopenGuardMs = 300;

} // namespace

MenuBarTermController::MenuBarTermController(std::shared_ptr<TermStudioViewModel> viewModel,
                                             std::function<void()> onOpenStudio, QObject* parent)
    : QObject(parent)
    , m_viewModel(std::move(viewModel))
    , m_onOpenStudio(std::move(onOpenStudio)) {
    // The menu is created without a parent. tearDown deletes it explicitly.
    m_menu = new QMenu();
    // Rebuilding just before the menu shows means it lists the current hosts and tunnels even if
    // no observer callback fired in between. Closing the popover first keeps the two from being
    // open at once.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        closePopover();
        rebuildContextMenu();
    });
    // The popover's Open Studio callback hides the popover before it calls the studio opener.
    m_popover = new MenuBarTermPopoverView(m_viewModel, [this] {
        closePopover();
        if (m_onOpenStudio) {
            m_onOpenStudio();
        }
    });
    m_popover->onQuit = [this] { menuQuit(); };
    // Stamps the close time that togglePopover's reopen guard reads.
    m_popover->onHidden = [this] { m_popoverClosed.start(); };

    using Field = TermStudioViewModel::Field;
    // A single field can trigger both switches. For example, tunnelStatuses or language both
    // repaints the icon and rebuilds the menu.
    m_observer = m_viewModel->addObserver([this](Field field) {
        switch (field) {
        case Field::tabs:
        case Field::tunnelStatuses:
        case Field::isBroadcastEnabled:
        case Field::language:
            renderStatusItem();
            break;
        default:
            break;
        }
        switch (field) {
        case Field::hosts:
        case Field::tunnels:
        case Field::tunnelStatuses:
        case Field::settings:
        case Field::language:
            // Trays that show the menu themselves (StatusNotifier) read it before it opens.
            rebuildContextMenu();
            break;
        default:
            break;
        }
    });
    rebuildContextMenu();
    renderStatusItem();
}

MenuBarTermController::~MenuBarTermController() {
    tearDown();
}

bool MenuBarTermController::isTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// The icon is created even when no tray is found, so it can appear by itself once a tray starts.
// Nothing is created after tearDown. The icon is parented to the controller.
void MenuBarTermController::ensureStatusItem() {
    if (m_statusItem || m_tornDown) {
        return;
    }
    // m_reportedNoTray keeps this message to one log line for the controller's lifetime.
    if (!isTrayAvailable() && !m_reportedNoTray) {
        // Said once: the icon still appears by itself when a tray starts later.
        m_reportedNoTray = true;
        m_viewModel->logger().info(
            "No system tray found; the studio window stays the way into VornTerm", "lifecycle");
    }
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setContextMenu(m_menu);
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { handleStatusButtonClick(reason); });
}

void MenuBarTermController::renderStatusItem() {
    if (m_tornDown) {
        return;
    }
    ensureStatusItem();
    // The rendering is computed from the model's counts. It is stored in m_rendering because
    // accessibleName and rendering() read it later.
    m_rendering = MenuBarTermStatusRendering::make(
        m_viewModel->runningSessionCount(), m_viewModel->activeTunnelCount(),
        m_viewModel->isBroadcastEnabled(), m_viewModel->language());
    // The icon is tinted with the primaryText colour of whichever scheme TermTheme has in effect.
    m_statusItem->setIcon(
        MenuBarTermStatusIcon::icon(m_rendering, TermTheme::color(TermTheme::Role::primaryText)));
    m_statusItem->setToolTip(qs(m_rendering.toolTip));
    if (!m_statusItem->isVisible()) {
        m_statusItem->show();
    }
}

QString MenuBarTermController::accessibleName() const {
    // The description and the title are joined with no separator between them.
    return qs(m_rendering.accessibilityDescription + m_rendering.title);
}

void MenuBarTermController::handleStatusButtonClick(QSystemTrayIcon::ActivationReason reason) {
    // Trigger and Unknown toggle the popover. Context only closes it because the tray shows the
    // menu itself. Double and middle clicks do nothing.
    switch (reason) {
    case QSystemTrayIcon::Context:
        // The tray pops the menu up itself; an open popover goes first.
        closePopover();
        break;
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::Unknown:
        togglePopover();
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
        break;
    }
}

void MenuBarTermController::togglePopover() {
    if (!m_popover) {
        return;
    }
    if (m_popover->isVisible()) {
        closePopover();
        return;
    }
    // The popover hides on the outside click that lands on the icon, and onHidden starts the
    // timer. The Trigger that follows within 300 ms is taken as that same click, so the popover
    // stays closed instead of reopening. The timer is invalid until the first close, so the first
    // click always opens.
    if (m_popoverClosed.isValid() && m_popoverClosed.elapsed() < kReopenGuardMs) {
        return;
    }
    // The popover is refreshed before it is placed so that its size hint reflects the current
    // contents.
    m_popover->refresh();
    placePopover();
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
}

void MenuBarTermController::placePopover() {
    // The width is fixed at kWidth. The height is the larger of the size hint and the minimum size
    // hint.
    const QSize size = m_popover->sizeHint().expandedTo(m_popover->minimumSizeHint());
    m_popover->resize(MenuBarTermPopoverView::kWidth, size.height());
    // An XEmbed icon reports its place inside the tray, not on the screen; a StatusNotifier one
    // reports none. The geometry counts only where it holds the cursor that just clicked it.
    const QPoint cursor = QCursor::pos();
    QRect iconGeometry = m_statusItem ? m_statusItem->geometry() : QRect();
    if (!iconGeometry.contains(cursor)) {
        iconGeometry = QRect();
    }
    const QPoint anchor = iconGeometry.isValid() ? iconGeometry.center() : cursor;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all, the area falls back to a rectangle exactly the popover's size at the
    // anchor, so the clamps below pin it to the anchor.
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor, m_popover->size());
    const QSize popover = m_popover->size();
    QPoint topLeft;
    if (iconGeometry.isValid()) {
        // Below an icon in the upper half of the screen, above one in the lower half.
        const bool below = iconGeometry.center().y() < available.center().y();
        // Example: the icon is centred at (1900, 12), the popover is 360 wide, and the screen
        // centre is at y 540. The icon is in the upper half, so the popover's top sits 4 px below
        // the icon and its left is 1900 - 180 = 1720 before clamping.
        topLeft =
            QPoint(iconGeometry.center().x() - popover.width() / 2,
                   below ? iconGeometry.bottom() + 4 : iconGeometry.top() - 4 - popover.height());
    } else {
        // At the cursor: below it in the upper half of the screen, above it in the lower half,
        // clear of an icon of the usual size.
        const int clearance = 16;
        const bool below = anchor.y() < available.center().y();
        topLeft =
            QPoint(anchor.x() - popover.width() / 2,
                   below ? anchor.y() + clearance : anchor.y() - clearance - popover.height());
    }
    // Keeps the popover inside the available area. Continuing the example with right edge 1919,
    // the upper bound is 1919 - 360 + 1 = 1560, so x becomes 1560. The std::max keeps the upper
    // bound from falling below the lower one when the popover is wider or taller than the screen,
    // which std::clamp requires.
    topLeft.setX(std::clamp(topLeft.x(), available.left(),
                            std::max(available.left(), available.right() - popover.width() + 1)));
    topLeft.setY(std::clamp(topLeft.y(), available.top(),
                            std::max(available.top(), available.bottom() - popover.height() + 1)));
    m_popover->move(topLeft);
}

void MenuBarTermController::closePopover() {
    if (m_popover && m_popover->isVisible()) {
        m_popover->hide();
    }
}

void MenuBarTermController::showContextMenu() {
    closePopover();
    rebuildContextMenu();
    m_menu->popup(QCursor::pos());
}

void MenuBarTermController::rebuildContextMenu() {
    if (!m_menu || m_tornDown) {
        return;
    }
    const auto items = menuBarTermContextMenuItems({
        m_viewModel->hosts(),
        m_viewModel->tunnels(),
        [this](const SSHTunnelRule& rule) { return m_viewModel->status(rule); },
        m_viewModel->settings().hideDockIcon,
        m_viewModel->language(),
    });
    // clear drops the previous actions along with their triggered connections before the menu is
    // refilled from the new items.
    m_menu->clear();
    // The lambda is held in a std::function so that it can call itself for submenus.
    const std::function<void(QMenu*, const std::vector<MenuBarTermMenuItem>&)> fill =
        [&](QMenu* menu, const std::vector<MenuBarTermMenuItem>& entries) {
            using Item = MenuBarTermMenuItem;
            for (const Item& item : entries) {
                if (item.kind == Item::Kind::separator) {
                    menu->addSeparator();
                    continue;
                }
                if (item.kind == Item::Kind::submenu) {
                    fill(menu->addMenu(qs(item.title)), item.children);
                    continue;
                }
                QAction* action = menu->addAction(qs(item.title));
                if (!item.shortcut.empty()) {
                    action->setShortcut(QKeySequence(qs(item.shortcut)));
                }
                // Only connectHost and toggleTunnel items read the tag, and both always set it.
                // The 0 fallback goes unused.
                const std::size_t tag = item.tag.value_or(0);
                const Item::Action what = item.action;
                // The action kind and tag are captured by value because the items vector is local
                // to this rebuild.
                connect(action, &QAction::triggered, this, [this, what, tag] {
                    switch (what) {
                    case Item::Action::newLocalShell:
                        menuNewLocalShell();
                        break;
                    case Item::Action::connectHost:
                        menuConnectHost(tag);
                        break;
                    case Item::Action::toggleTunnel:
                        menuToggleTunnel(tag);
                        break;
                    case Item::Action::openStudio:
                        menuOpenStudio();
                        break;
                    case Item::Action::toggleDock:
                        menuToggleDock();
                        break;
                    case Item::Action::quit:
                        menuQuit();
                        break;
                    case Item::Action::none:
                        break;
                    }
                });
            }
        };
    fill(m_menu, items);
}

void MenuBarTermController::menuNewLocalShell() {
    m_viewModel->openLocalShellTab();
    if (m_onOpenStudio) {
        m_onOpenStudio();
    }
}

void MenuBarTermController::menuConnectHost(std::size_t index) {
    const auto& hosts = m_viewModel->hosts();
    // The index can be stale if the host list changed after the menu was built. An out-of-range
    // index does nothing, and an in-range one connects whichever host now holds that position.
    if (index >= hosts.size()) {
        return;
    }
    const SSHHostProfile host = hosts[index];
    m_viewModel->connectHost(host, std::nullopt);
    if (m_onOpenStudio) {
        m_onOpenStudio();
    }
}

void MenuBarTermController::menuToggleTunnel(std::size_t index) {
    const auto& tunnels = m_viewModel->tunnels();
    if (index >= tunnels.size()) {
        return;
    }
    const SSHTunnelRule rule = tunnels[index];
    m_viewModel->toggleTunnel(rule);
}

void MenuBarTermController::menuOpenStudio() {
    closePopover();
    if (m_onOpenStudio) {
        m_onOpenStudio();
    }
}

void MenuBarTermController::menuToggleDock() {
    // The settings are copied, the flag is flipped and the copy is written back. The settings
    // observer then rebuilds the menu, so the item's title swaps between Show and Hide.
    TermSettings settings = m_viewModel->settings();
    settings.hideDockIcon = !settings.hideDockIcon;
    m_viewModel->updateSettings(settings);
}

void MenuBarTermController::menuQuit() {
    closePopover();
    // The application's quit path runs the termination steps (hotkeys, this icon, sessions).
    QCoreApplication::exit(0);
}

void MenuBarTermController::tearDown() {
    // tearDown runs at most once, whether it is called directly or through the destructor. Later
    // calls return at once, and the m_tornDown flag also stops ensureStatusItem, renderStatusItem
    // and rebuildContextMenu.
    if (m_tornDown) {
        return;
    }
    m_tornDown = true;
    closePopover();
    // The observer is removed before the widgets are deleted, so model changes can no longer call
    // into the deleted menu or icon. The QPointer members read as null after the deletes.
    m_viewModel->removeObserver(m_observer);
    if (m_statusItem) {
        m_statusItem->hide();
        delete m_statusItem;
    }
    delete m_popover;
    delete m_menu;
}

} // namespace vornterm

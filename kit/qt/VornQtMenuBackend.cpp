// The main menu as a QMenuBar.
#include "kit/qt/VornQtMenuBackend.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

namespace vornkit::qt {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Titles are plain text: a lone '&' would become a mnemonic and show as an underlined space.
QString menuText(const std::string& title) {
    // For example, "Save & Close" becomes "Save && Close", which Qt shows as a literal ampersand.
    return qs(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The editing action reaches the focused widget through its slot of the same name (line edits,
// text edits), else as the key the widget answers itself (the terminal's Ctrl+Shift+C/V). Only
// keys a terminal never passes on are sent that way: Ctrl+Z would suspend the shell's job.
void sendEditingAction(const char* slot, QKeySequence fallback) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return;
    }
    // indexOfSlot needs the full signature, for example "copy()" for "copy".
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfSlot(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // Undo, redo, cut and select-all pass no fallback, so a focused widget without that slot gets
    // nothing.
    if (fallback.isEmpty()) {
        return;
    }
    // Only the first key combination is used. Press and release both go through sendEvent, so the
    // widget handles the whole keystroke before this returns.
    const QKeyCombination combination = fallback[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(focus, &release);
}

} // namespace

VornQtMenuBackend::VornQtMenuBackend()
    : m_bar(new QMenuBar()) {
    // Enablement that depends on the focus (skipWhenEditingText) must hold for shortcuts too,
    // which fire without the menu ever opening.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (!m_receiver) {
            return;
        }
        // Only top-level menus on the bar are refreshed here; submenus refresh when they open,
        // through aboutToShow.
        for (const VornMenuHandle menu : m_menuBarMenus) {
            m_receiver->menuNeedsUpdate(menu);
        }
    });
}

VornQtMenuBackend::~VornQtMenuBackend() {
    // The bar is deleted here only while it has no parent; after attachTo the window owns it. The
    // QPointer is null if the window already destroyed it.
    if (m_bar && !m_bar->parent()) {
        delete m_bar;
    }
}

void VornQtMenuBackend::attachTo(QMainWindow* window) {
    if (!window || !m_bar) {
        return;
    }
    window->setMenuBar(m_bar);
}

QMenu* VornQtMenuBackend::menu(VornMenuHandle handle) const {
    const auto found = m_menus.find(handle);
    return found == m_menus.end() ? nullptr : found->second.data();
}

QAction* VornQtMenuBackend::action(VornMenuItemHandle handle) const {
    const auto found = m_actions.find(handle);
    return found == m_actions.end() ? nullptr : found->second.data();
}

VornMenuHandle VornQtMenuBackend::createMenu(const std::string& title) {
    auto* menu = new QMenu(menuText(title), m_bar);
    // Menus and items draw from one counter starting at 1, so no handle is shared and 0 is left
    // free as the failure value.
    const VornMenuHandle handle = m_nextHandle++;
    m_menus[handle] = menu;
    // Lets the receiver update titles and enablement just before the menu appears.
    connect(menu, &QMenu::aboutToShow, this, [this, handle] {
        if (m_receiver) {
            m_receiver->menuNeedsUpdate(handle);
        }
    });
    return handle;
}

void VornQtMenuBackend::appendToMenuBar(VornMenuHandle handle) {
    // An unknown handle is ignored.
    if (QMenu* m = menu(handle); m && m_bar) {
        m_bar->addMenu(m);
        m_menuBarMenus.push_back(handle);
    }
}

VornMenuItemHandle VornQtMenuBackend::remember(QAction* action) {
    const VornMenuItemHandle handle = m_nextHandle++;
    m_actions[handle] = action;
    return handle;
}

VornMenuItemHandle VornQtMenuBackend::addItem(VornMenuHandle menuHandle, const std::string& title,
                                              const std::string& shortcut) {
    QMenu* m = menu(menuHandle);
    if (!m) {
        return 0;
    }
    // The new action is owned by the menu.
    QAction* action = m->addAction(menuText(title));
    if (!shortcut.empty()) {
        // The shortcut is read in portable form, for example "Ctrl+Shift+N".
        action->setShortcut(QKeySequence::fromString(qs(shortcut), QKeySequence::PortableText));
    }
    const VornMenuItemHandle handle = remember(action);
    connect(action, &QAction::triggered, this, [this, handle] {
        if (m_receiver) {
            m_receiver->performAction(handle);
        }
    });
    return handle;
}

VornMenuItemHandle VornQtMenuBackend::addSeparator(VornMenuHandle menuHandle) {
    QMenu* m = menu(menuHandle);
    // Separators get a handle too, so they can be hidden like items.
    return m ? remember(m->addSeparator()) : 0;
}

VornMenuItemHandle VornQtMenuBackend::addSubmenu(VornMenuHandle menuHandle,
                                                 VornMenuHandle submenu) {
    QMenu* m = menu(menuHandle);
    QMenu* nested = menu(submenu);
    if (!m || !nested) {
        return 0;
    }
    // Reparenting keeps the menu's window flags, so it still opens as a popup; it now belongs to
    // the parent menu instead of the bar.
    nested->setParent(m, nested->windowFlags());
    return remember(m->addMenu(nested));
}

void VornQtMenuBackend::removeAllItems(VornMenuHandle menuHandle) {
    QMenu* m = menu(menuHandle);
    if (!m) {
        return;
    }
    // clear() removes the submenu entries but not the menus themselves, so each nested menu is
    // queued for deletion first.
    for (QAction* action : m->actions()) {
        if (QMenu* nested = action->menu()) {
            nested->deleteLater();
        }
    }
    m->clear();
    // Handle entries are dropped only once their QPointer has gone null, that is, once the object
    // has been destroyed.
    std::erase_if(m_actions, [](const auto& entry) { return entry.second.isNull(); });
    std::erase_if(m_menus, [](const auto& entry) { return entry.second.isNull(); });
}

void VornQtMenuBackend::setMenuTitle(VornMenuHandle handle, const std::string& title) {
    if (QMenu* m = menu(handle)) {
        m->setTitle(menuText(title));
    }
}

void VornQtMenuBackend::setItemTitle(VornMenuItemHandle handle, const std::string& title) {
    if (QAction* a = action(handle)) {
        a->setText(menuText(title));
    }
}

void VornQtMenuBackend::setItemHidden(VornMenuItemHandle handle, bool hidden) {
    if (QAction* a = action(handle)) {
        a->setVisible(!hidden);
    }
}

void VornQtMenuBackend::setItemEnabled(VornMenuItemHandle handle, bool enabled) {
    if (QAction* a = action(handle)) {
        a->setEnabled(enabled);
    }
}

bool VornQtMenuBackend::isEditingText() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return false;
    }
    // Read-only edits do not count as editing.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        return !line->isReadOnly();
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        return !plain->isReadOnly();
    }
    // A combo box counts only when it is editable, while every spin box counts.
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        return combo->isEditable();
    }
    return qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

void VornQtMenuBackend::performStandardAction(VornStandardAction action) {
    // The window list and the active window are read once, before the action runs.
    const auto windows = QApplication::topLevelWidgets();
    QWidget* active = QApplication::activeWindow();
    switch (action) {
    case VornStandardAction::hideApplication:
        // Minimised rather than unmapped, so the windows stay reachable from the taskbar.
        for (QWidget* window : windows) {
            // Only visible main windows are minimised; dialogs and other top-levels are left as
            // they are.
            if (window->isWindow() && window->isVisible() && qobject_cast<QMainWindow*>(window)) {
                window->showMinimized();
            }
        }
        break;
    case VornStandardAction::hideOtherApplications:
        // An X11 client cannot hide other programs' windows; the item stays for its shortcut.
        break;
    case VornStandardAction::showAllApplications:
    case VornStandardAction::bringAllToFront:
        for (QWidget* window : windows) {
            // Minimised main windows are restored too; windows that are hidden and not minimised
            // stay hidden.
            if (qobject_cast<QMainWindow*>(window) &&
                (window->isVisible() || window->isMinimized())) {
                window->showNormal();
                window->raise();
            }
        }
        break;
    case VornStandardAction::terminate:
        // exit(), not quit(): quit() offers each window a close first, and a window that asks
        // before closing would turn Quit into a question.
        QApplication::exit(0);
        break;
    case VornStandardAction::undo:
        sendEditingAction("undo", {});
        break;
    case VornStandardAction::redo:
        sendEditingAction("redo", {});
        break;
    case VornStandardAction::cut:
        sendEditingAction("cut", {});
        break;
    case VornStandardAction::copy:
        // Copy and paste fall back to the terminal's own Ctrl+Shift keys.
        sendEditingAction("copy", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        break;
    case VornStandardAction::paste:
        sendEditingAction("paste", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        break;
    case VornStandardAction::selectAll:
        sendEditingAction("selectAll", {});
        break;
    case VornStandardAction::minimizeWindow:
        // With no active window, for example when the application lacks focus, nothing happens.
        if (active) {
            active->showMinimized();
        }
        break;
    case VornStandardAction::closeWindow:
        if (active) {
            active->close();
        }
        break;
    }
}

void VornQtMenuBackend::openExternalURL(const std::string& url) {
    // Whether the URL actually opened is not checked.
    QDesktopServices::openUrl(QUrl(qs(url)));
}

} // namespace vornkit::qt

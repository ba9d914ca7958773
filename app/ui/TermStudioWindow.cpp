// The studio window.
#include "app/ui/TermStudioWindow.h"

#include "app/ui/TermMessageBanner.h"
#include "app/ui/TermStudioControls.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/sheets/TermStudioOverlays.h"
#include "app/ui/sidebar/TermSidebarView.h"
#include "app/ui/theme/TermTheme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

namespace controls = TermStudioControls;

// Builds the header, the sidebar and workspace row, the banner and the overlays, and then
// subscribes to the model. Each refresh then runs once, so the widgets start in step with the
// model's current state.
TermStudioWindow::TermStudioWindow(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QMainWindow(parent)
    , m_model(std::move(model)) {
    setWindowTitle(QStringLiteral("VornTerm"));
    resize(kDefaultWidth, kDefaultHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("studio"));
    // Colours come from the application's palette and style sheet (TermTheme).
    central->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header comes first, followed by a one-pixel horizontal divider.
    column->addWidget(buildHeaderBar(central));
    column->addWidget(controls::divider(central));

    // Below the header: the sidebar and its divider, then the workspace.
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The sidebar's divider is kept in a member, so refreshSidebar can hide both together.
    m_sidebar = new TermSidebarView(m_model, central);
    m_sidebarDivider = controls::divider(central, true);
    body->addWidget(m_sidebar);
    body->addWidget(m_sidebarDivider);
    m_workspace = new TermWorkspaceWidget(m_model, central);
    // Stretch 1 gives the workspace all the width the sidebar does not take.
    body->addWidget(m_workspace, 1);
    // Stretch 1 on the body row lets it take all the height below the header.
    column->addLayout(body, 1);

    // The banner is parented to central but kept out of the layouts. It places itself over the
    // bottom edge, so showing it never resizes the panes.
    m_toast = new TermMessageBanner(central);
    setCentralWidget(central);
    m_overlays = new TermStudioOverlays(m_model, central, this);

    addShortcuts();
    // Routes each changed model field to the one refresh that depends on it, and ignores fields
    // not listed. The returned id is kept, so the destructor can remove this observer.
    m_observer = m_model->addObserver([this](TermStudioViewModel::Field field) {
        using Field = TermStudioViewModel::Field;
        if (field == Field::toastMessage || field == Field::toastIsError) {
            refreshToast();
        } else if (field == Field::isBroadcastConfirmPresented) {
            refreshConfirmation();
        } else if (field == Field::isSidebarVisible) {
            refreshSidebar();
        } else if (field == Field::isQuickConnectPresented || field == Field::isBroadcastEnabled) {
            refreshHeaderState();
        } else if (field == Field::language) {
            retranslate();
        }
    });
    // The observer only reports later changes, so each refresh runs once here for the initial
    // state.
    refreshToast();
    refreshConfirmation();
    refreshSidebar();
    refreshHeaderState();
    retranslate();
}

QWidget* TermStudioWindow::buildHeaderBar(QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setProperty(TermTheme::kRoleProperty, QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    // Checkable, so its look mirrors the sidebar's visibility, which refreshSidebar sets from the
    // model.
    m_sidebarToggle = controls::symbolButton("sidebar.leading", QStringLiteral("☰"), {}, header);
    m_sidebarToggle->setCheckable(true);
    row->addWidget(m_sidebarToggle);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* name = new QLabel(QStringLiteral("VornTerm"), header);
    name->setFont(TermTheme::font(15, QFont::Bold));
    name->setProperty(TermTheme::kRoleProperty, QStringLiteral("title"));
    // The subtitle text is fixed, and retranslate does not change it.
    m_subtitle = new QLabel(
        QStringLiteral("SSH Vault · Port Tunnels · Broadcast Snippets · Native PTY"), header);
    m_subtitle->setFont(TermTheme::font(10));
    m_subtitle->setProperty(TermTheme::kRoleProperty, QStringLiteral("subtitle"));
    titles->addWidget(name);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    // Quick connect and the new-shell button show text beside the icon. Their texts and all header
    // tooltips are filled in by retranslate.
    m_quickConnect =
        controls::symbolButton("bolt.horizontal.circle.fill", QStringLiteral("⚡"), {}, header);
    m_quickConnect->setCheckable(true);
    m_quickConnect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_broadcastButton =
        controls::symbolButton("dot.radiowaves.left.and.right", QStringLiteral("•"), {}, header);
    m_broadcastButton->setCheckable(true);
    m_settingsButton =
        controls::symbolButton("slider.horizontal.3", QStringLiteral("⚙"), {}, header);
    m_newShell = controls::symbolButton("terminal.fill", QStringLiteral(">_"), {}, header);
    m_newShell->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newShell->setProperty(TermTheme::kRoleProperty, QStringLiteral("primary"));
    for (QToolButton* button : {m_quickConnect, m_broadcastButton, m_settingsButton, m_newShell}) {
        row->addWidget(button);
    }
    connect(m_sidebarToggle, &QToolButton::clicked, this,
            [this] { m_model->setSidebarVisible(!m_model->isSidebarVisible()); });
    connect(m_quickConnect, &QToolButton::clicked, this,
            [this] { m_model->setQuickConnectPresented(!m_model->isQuickConnectPresented()); });
    // Broadcast only goes through a request here. When the model raises
    // isBroadcastConfirmPresented, the observer calls refreshConfirmation to show the confirm box.
    connect(m_broadcastButton, &QToolButton::clicked, this,
            [this] { m_model->requestToggleBroadcast(); });
    connect(m_settingsButton, &QToolButton::clicked, this,
            [this] { m_model->setSettingsPresented(true); });
    connect(m_newShell, &QToolButton::clicked, this, [this] { m_model->openLocalShellTab(); });
    return header;
}

// Sets only tooltips and button labels. It runs once from the constructor and again on every
// language change.
void TermStudioWindow::retranslate() {
    const TermStudioViewModel& m = *m_model;
    m_sidebarToggle->setToolTip(controls::text(m, "Toggle Sidebar (Ctrl+Shift+S)",
                                               "Kenar Çubuğunu Aç/Kapat (Ctrl+Shift+S)"));
    m_quickConnect->setText(controls::text(m, "Quick Connect", "Hızlı Bağlan"));
    m_quickConnect->setToolTip(
        controls::text(m, "Quick Connect (Ctrl+Shift+P)", "Hızlı Bağlan (Ctrl+Shift+P)"));
    m_broadcastButton->setToolTip(controls::text(m, "Toggle Broadcast Input (Ctrl+Shift+B)",
                                                 "Toplu Yayın Girişini Aç/Kapat (Ctrl+Shift+B)"));
    m_settingsButton->setToolTip(controls::text(m, "Terminal Settings", "Terminal Ayarları"));
    m_newShell->setText(controls::text(m, "New Shell", "Yeni Kabuk"));
    m_newShell->setToolTip(controls::text(m, "New Local Shell Tab (Ctrl+Shift+T)",
                                          "Yeni Yerel Kabuk Sekmesi (Ctrl+Shift+T)"));
}

// The sidebar, its divider and the toggle's checked state always change together from the one
// model flag.
void TermStudioWindow::refreshSidebar() {
    const bool visible = m_model->isSidebarVisible();
    m_sidebar->setVisible(visible);
    m_sidebarDivider->setVisible(visible);
    m_sidebarToggle->setChecked(visible);
}

// Mirrors the model's flags onto the two checkable header buttons.
void TermStudioWindow::refreshHeaderState() {
    m_quickConnect->setChecked(m_model->isQuickConnectPresented());
    m_broadcastButton->setChecked(m_model->isBroadcastEnabled());
}

// Removing the observer keeps the model from calling this lambda, which captures this window,
// after the window is destroyed.
TermStudioWindow::~TermStudioWindow() {
    m_model->removeObserver(m_observer);
}

// Window-wide actions, so these shortcuts work wherever focus is inside this window.
void TermStudioWindow::addShortcuts() {
    const auto add = [this](QKeySequence keys, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    // -1 and 1 select the previous and next workspace tab.
    add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { m_workspace->selectAdjacentTab(-1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { m_workspace->selectAdjacentTab(1); });
}

// A present message shows the banner, or re-shows it with new text and style. No message slides it
// out.
void TermStudioWindow::refreshToast() {
    const auto& message = m_model->toastMessage();
    if (message) {
        m_toast->showMessage(QString::fromStdString(*message), m_model->toastIsError());
    } else {
        m_toast->dismiss();
    }
}

// Keeps at most one confirm box, tied to isBroadcastConfirmPresented. An open box is closed when
// the flag drops, and a new one is built only when none is open.
void TermStudioWindow::refreshConfirmation() {
    if (!m_model->isBroadcastConfirmPresented()) {
        if (m_confirm) {
            m_confirm->close();
            m_confirm->deleteLater();
        }
        return;
    }
    if (m_confirm) {
        return;
    }
    const TermStudioViewModel& m = *m_model;
    auto* box = new QMessageBox(
        QMessageBox::Warning,
        controls::text(m, "Enable Broadcast Input?", "Toplu Yayın Girişi Açılsın mı?"),
        controls::text(m,
                       "Every keystroke and snippet you run will be "
                       "transmitted simultaneously to all active panes in "
                       "the selected broadcast scope.",
                       "Yazdığınız her tuş ve çalıştırdığınız her kısayol "
                       "seçili kapsamdaki tüm aktif terminal bölmelerine "
                       "aynı anda gönderilecektir."),
        QMessageBox::NoButton, this);
    // WA_DeleteOnClose frees the box once it is closed, whichever way it is dismissed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton(controls::text(m, "Enable Broadcast", "Toplu Yayını Aç"),
                                          QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(controls::text(m, "Cancel", "Vazgeç"), QMessageBox::RejectRole);
    // Cancel is the default button, so pressing Enter does not enable broadcast.
    box->setDefaultButton(cancel);
    // The enable button calls the model's confirmed path. Any other button clears the flag, but
    // only while the request is still pending.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* clicked) {
        if (clicked == confirm) {
            m_model->enableBroadcastConfirmed();
        } else if (m_model->isBroadcastConfirmPresented()) {
            m_model->setBroadcastConfirmPresented(false);
        }
    });
    // Escape and closing the box reject it, and they run the same guarded reset, so a box
    // dismissed without enabling leaves the flag false.
    connect(box, &QDialog::rejected, this, [this] {
        if (m_model->isBroadcastConfirmPresented()) {
            m_model->setBroadcastConfirmPresented(false);
        }
    });
    m_confirm = box;
    // open() shows the box modally and returns at once. The answer arrives through the two
    // connections above.
    box->open();
}

} // namespace vornterm

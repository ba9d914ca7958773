// The studio window.
#include "app/ui/TermStudioWindow.h"

#include "app/ui/TermMessageBanner.h"
#include "app/ui/TermStudioControls.h"
#include "app/ui/TermWorkspaceWidget.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

namespace controls = TermStudioControls;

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

    // Header bar.
    auto* header = new QWidget(central);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* name = new QLabel(QStringLiteral("VornTerm"), header);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(15);
    name->setFont(nameFont);
    auto* subtitle = new QLabel(
        QStringLiteral("SSH Vault · Port Tunnels · Broadcast Snippets · Native PTY"), header);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(10);
    subtitle->setFont(subtitleFont);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(controls::css(controls::muted())));
    titles->addWidget(name);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    const TermStudioViewModel& m = *m_model;
    auto* broadcast =
        controls::symbolButton("dot.radiowaves.left.and.right", QStringLiteral("•"),
                               controls::text(m, "Toggle Broadcast Input (Ctrl+Shift+B)",
                                              "Toplu Yayın Girişini Aç/Kapat (Ctrl+Shift+B)"),
                               header);
    auto* newShell = controls::symbolButton(
        "terminal.fill", controls::text(m, "New Shell", "Yeni Kabuk"), {}, header);
    newShell->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(broadcast, &QToolButton::clicked, this, [this] { m_model->requestToggleBroadcast(); });
    connect(newShell, &QToolButton::clicked, this, [this] { m_model->openLocalShellTab(); });
    row->addWidget(broadcast);
    row->addWidget(newShell);
    column->addWidget(header);

    m_workspace = new TermWorkspaceWidget(m_model, central);
    column->addWidget(m_workspace, 1);

    m_toast = new TermMessageBanner(central);
    setCentralWidget(central);

    addShortcuts();
    m_observer = m_model->addObserver([this](TermStudioViewModel::Field field) {
        using Field = TermStudioViewModel::Field;
        if (field == Field::toastMessage || field == Field::toastIsError) {
            refreshToast();
        } else if (field == Field::isBroadcastConfirmPresented) {
            refreshConfirmation();
        }
    });
    refreshToast();
    refreshConfirmation();
}

TermStudioWindow::~TermStudioWindow() {
    m_model->removeObserver(m_observer);
}

void TermStudioWindow::addShortcuts() {
    const auto add = [this](QKeySequence keys, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this] { m_model->openLocalShellTab(); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [this] { m_model->splitActiveTab(TerminalSplitMode::horizontal); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D),
        [this] { m_model->splitActiveTab(TerminalSplitMode::vertical); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { m_model->toggleFindBar(); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
        [this] { m_model->requestToggleBroadcast(); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), [] { QApplication::quit(); });
}

void TermStudioWindow::refreshToast() {
    const auto& message = m_model->toastMessage();
    if (message) {
        m_toast->showMessage(QString::fromStdString(*message), m_model->toastIsError());
    } else {
        m_toast->dismiss();
    }
}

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
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton(controls::text(m, "Enable Broadcast", "Toplu Yayını Aç"),
                                          QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(controls::text(m, "Cancel", "Vazgeç"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* clicked) {
        if (clicked == confirm) {
            m_model->enableBroadcastConfirmed();
        } else if (m_model->isBroadcastConfirmPresented()) {
            m_model->setBroadcastConfirmPresented(false);
        }
    });
    connect(box, &QDialog::rejected, this, [this] {
        if (m_model->isBroadcastConfirmPresented()) {
            m_model->setBroadcastConfirmPresented(false);
        }
    });
    m_confirm = box;
    box->open();
}

} // namespace vornterm

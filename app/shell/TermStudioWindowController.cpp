// Owns the one studio window and what showing, hiding and closing it mean.
#include "app/shell/TermStudioWindowController.h"

#include "app/shell/TermTaskbarEntry.h"
#include "app/ui/TermStudioWindow.h"
#include "kit/text/VornText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace vornterm {

namespace {

QString frameKey() {
    return QString::fromLatin1(TermStudioWindowController::kFrameAutosaveName) +
           QStringLiteral("/frame");
}

} // namespace

TermStudioWindowController::TermStudioWindowController(std::shared_ptr<TermStudioViewModel> model)
    : m_model(std::move(model)) {}

// The filter is taken off before the window is deleted, so the window's own teardown events are
// not routed into a controller that is itself being destroyed. If the window was deleted
// elsewhere, the QPointer is already null and nothing happens.
TermStudioWindowController::~TermStudioWindowController() {
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

// Every call after the first returns the same window, so each controller has at most one. The
// window has no parent; the controller owns it and deletes it in its destructor.
TermStudioWindow* TermStudioWindowController::ensureWindow() {
    if (m_window) {
        return m_window;
    }
    auto* window = new TermStudioWindow(m_model);
    window->setWindowTitle(QStringLiteral("VornTerm — by Marowen"));
    // Closing only hides it; the same window (with its tabs) is shown again later.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window = window;
    const QSettings settings;
    const QByteArray frame = settings.value(frameKey()).toByteArray();
    // The default size is used both when no frame was ever saved and when restoreGeometry rejects
    // the stored bytes.
    if (frame.isEmpty() || !window->restoreGeometry(frame)) {
        window->resize(TermStudioWindow::kDefaultWidth, TermStudioWindow::kDefaultHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // frameGeometry includes the decorations, so the outer frame is what gets centred on
            // the screen's available area (the area without panels), and move() places that
            // frame's top-left corner.
            QRect frameRect = window->frameGeometry();
            frameRect.moveCenter(screen->availableGeometry().center());
            window->move(frameRect.topLeft());
        }
    }
    // The filter is installed before onWindowCreated runs, so a show started from that callback
    // already reaches eventFilter and gets the taskbar state.
    window->installEventFilter(this);
    if (onWindowCreated) {
        onWindowCreated(window);
    }
    return window;
}

void TermStudioWindowController::openStudioWindow() {
    TermStudioWindow* window = ensureWindow();
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void TermStudioWindowController::toggleVisibility() {
    // A window behind others comes forward; the active one goes away. Without a window manager
    // X never reports a re-shown window active, so there a window in view counts as in front.
    const bool inFront =
        m_window && isOnCurrentDesktop(m_window) &&
        (m_window->isActiveWindow() ||
         (m_window->isVisible() && !m_window->isMinimized() && !hasWindowManager()));
    if (inFront) {
        // Hiding sends no Close event, so the filter's save does not run on this path; the frame
        // is saved here instead.
        saveFrame();
        m_window->hide();
        return;
    }
    openStudioWindow();
}

void TermStudioWindowController::setHiddenFromTaskbar(bool hidden) {
    m_hiddenFromTaskbar = hidden;
    applyTaskbarState();
}

void TermStudioWindowController::applyTaskbarState() {
    // A hidden window is left alone because the Show branch of eventFilter applies the flag again
    // each time the window is shown.
    if (m_window && m_window->isVisible()) {
        setSkipTaskbar(m_window, m_hiddenFromTaskbar);
    }
}

void TermStudioWindowController::saveFrame() const {
    if (!m_window) {
        return;
    }
    QSettings settings;
    settings.setValue(frameKey(), m_window->saveGeometry());
    // sync writes to storage at once instead of waiting for QSettings to flush later.
    settings.sync();
}

bool TermStudioWindowController::askToQuit(std::size_t runningCount) {
    // When confirmQuit is set, it replaces the dialog entirely.
    if (confirmQuit) {
        return confirmQuit(runningCount);
    }
    // vornText picks the English or the Turkish string according to the model's current language.
    const auto text = [this](std::string_view en, std::string_view tr) {
        return QString::fromStdString(vornkit::vornText(en, tr, std::nullopt, m_model->language()));
    };
    QMessageBox box(QMessageBox::Warning, text("Quit VornTerm?", "VornTerm kapatılsın mı?"),
                    text("Processes are still running in your panes. Quitting ends them.",
                         "Bölmelerinizde hâlâ çalışan işlemler var. Çıkmak onları sonlandırır."),
                    QMessageBox::NoButton, m_window);
    QPushButton* quit = box.addButton(text("Quit", "Çık"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(text("Cancel", "Vazgeç"), QMessageBox::RejectRole);
    // Cancel is the default button, so pressing Enter keeps the processes running; only a click on
    // Quit returns true.
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == quit;
}

bool TermStudioWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Only the controller's own window is handled; events for any other watched object pass
    // straight through.
    if (watched != m_window) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Show) {
        // Qt rewrites the window state when it maps the window: apply ours afterwards.
        QTimer::singleShot(0, this, [this] { applyTaskbarState(); });
    } else if (event->type() == QEvent::Close) {
        // The frame is saved before deciding what the close means, so both the hide path and the
        // quit path keep it.
        saveFrame();
        if (keepsRunningWhenClosed && keepsRunningWhenClosed()) {
            // Returning false lets the close go on, and because WA_DeleteOnClose is off, the
            // accepted close only hides the window.
            return false; // the window only hides
        }
        const std::size_t running = m_model->runningSessionCount();
        // With zero running processes there is no question. With, say, two running, the user is
        // asked; Cancel ignores the event, and returning true stops it from reaching the window.
        if (running > 0 && !askToQuit(running)) {
            event->ignore();
            return true;
        }
        // Quit after the close has finished, outside the window's own event handling.
        QTimer::singleShot(0, this, [this] {
            if (quitApplication) {
                quitApplication();
            } else {
                QApplication::exit(0);
            }
        });
    }
    // The close event also reaches the window here and hides it; the quit queued above runs on the
    // next turn of the loop.
    return QObject::eventFilter(watched, event);
}

} // namespace vornterm

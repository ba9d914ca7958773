// The pane container.
#include "app/ui/TerminalPaneContainerWidget.h"

#include "app/ui/TermStudioControls.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/theme/TermTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vornterm {

namespace controls = TermStudioControls;

namespace {

// Panes are compared by id, and nothing is a target while broadcast is off.
bool isBroadcastTarget(const TermStudioViewModel& model, const TerminalPaneSession& pane) {
    if (!model.isBroadcastEnabled()) {
        return false;
    }
    const auto targets = model.broadcastTargetPanes();
    return std::any_of(targets.begin(), targets.end(),
                       [&pane](const auto& target) { return target->id() == pane.id(); });
}

// An exit without a code counts as 0 and shows muted, while a nonzero exit code shows the warning
// colour. Idle falls through to muted as well.
QColor dotColor(const PTYSessionState& state) {
    switch (state.kind()) {
    case PTYSessionState::Kind::running:
        return controls::success();
    case PTYSessionState::Kind::exited:
        return state.exitCode().value_or(0) != 0 ? controls::warning() : controls::muted();
    case PTYSessionState::Kind::failed:
        return controls::danger();
    case PTYSessionState::Kind::idle:
        break;
    }
    return controls::muted();
}

} // namespace

// The model is reached only through lock(), so each use first checks that it still exists. The
// constructor builds the header row over the canvas, wires the buttons and registers on the pane
// before the first refresh.
TerminalPaneContainerWidget::TerminalPaneContainerWidget(
    std::shared_ptr<TermStudioViewModel> model, std::shared_ptr<TerminalPaneSession> shownPane,
    bool isSplit, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_pane(std::move(shownPane))
    , m_isSplit(isSplit) {
    setObjectName(QStringLiteral("paneContainer"));
    auto* outer = new QVBoxLayout(this);
    // Split panes get a 4px inset so their bordered frames stay apart, while a single pane fills
    // its area.
    outer->setContentsMargins(isSplit ? 4 : 0, isSplit ? 4 : 0, isSplit ? 4 : 0, isSplit ? 4 : 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("paneHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(8);
    m_dot = new QLabel(header);
    m_dot->setFixedSize(8, 8);
    m_title = new QLabel(header);
    // The style hint lets the font system pick a monospace face if no family named "monospace"
    // exists.
    QFont titleFont = QFont(QStringLiteral("monospace"));
    titleFont.setStyleHint(QFont::Monospace);
    titleFont.setPixelSize(11);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_destination = new QLabel(header);
    QFont smallFont = m_destination->font();
    smallFont.setPixelSize(10);
    m_destination->setFont(smallFont);
    m_badge = new QLabel(QStringLiteral("BROADCAST"), header);
    QFont badgeFont = m_badge->font();
    badgeFont.setPixelSize(9);
    badgeFont.setBold(true);
    m_badge->setFont(badgeFont);
    m_badge->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 3px; "
                                          "padding: 0 3px;")
                               .arg(controls::css(controls::warning())));
    m_gridSize = new QLabel(header);
    m_gridSize->setFont(smallFont);
    m_gridSize->setStyleSheet(QStringLiteral("color: %1;").arg(controls::css(controls::muted())));
    // This copies the muted colour already set on the grid-size label, so it must follow that
    // line.
    m_destination->setStyleSheet(m_gridSize->styleSheet());

    const TermStudioViewModel& m = *model;
    m_reconnect = controls::symbolButton(
        "arrow.clockwise", controls::text(m, "Reconnect", "Yeniden Bağlan"), {}, header);
    m_sftp = controls::symbolButton(
        "arrow.left.arrow.right.circle", QStringLiteral("SFTP"),
        controls::text(m, "Open SFTP in VornFerry", "VornFerry içinde SFTP Aç"), header);
    m_close = controls::symbolButton("xmark", QStringLiteral("×"),
                                     controls::text(m, "Close Pane", "Bölmeyi Kapat"), header);
    row->addWidget(m_dot);
    row->addWidget(m_title);
    row->addWidget(m_destination);
    row->addWidget(m_badge);
    row->addStretch(1);
    row->addWidget(m_gridSize);
    row->addWidget(m_reconnect);
    row->addWidget(m_sftp);
    row->addWidget(m_close);
    outer->addWidget(header);

    m_canvas = new TerminalCanvasWidget(this);
    outer->addWidget(m_canvas, 1);

    // Buttons may replace or close this very pane: act after the click has been delivered.
    const std::weak_ptr<TerminalPaneSession> weakPane = m_pane;
    connect(m_reconnect, &QToolButton::clicked, this, [this, weakPane] {
        // The queued call runs after the click returns. The weak locks skip the restart if the
        // pane or the model is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, weakPane] {
                auto pane = weakPane.lock();
                if (auto strong = m_model.lock(); strong && pane) {
                    strong->restartPane(pane);
                }
            },
            Qt::QueuedConnection);
    });
    connect(m_close, &QToolButton::clicked, this, [this, weakPane] {
        QMetaObject::invokeMethod(
            this,
            [this, weakPane] {
                auto pane = weakPane.lock();
                if (auto strong = m_model.lock(); strong && pane) {
                    strong->closePane(pane->id());
                }
            },
            Qt::QueuedConnection);
    });
    // SFTP runs at once, since opening it does not touch this pane, and only when the pane has an
    // SFTP URL.
    connect(m_sftp, &QToolButton::clicked, this, [this, weakPane] {
        auto pane = weakPane.lock();
        auto strong = m_model.lock();
        if (!strong || !pane) {
            return;
        }
        if (const auto url = pane->sftpURLString()) {
            strong->openSFTPURLInVornFerry(*url, pane->displayTitle());
        }
    });

    // Snapshot and search changes repaint the canvas, and every field except the two search ones
    // refreshes the header. A snapshot change therefore updates both, including the grid-size
    // label.
    m_paneObserver = m_pane->addObserver([this](TerminalPaneSession::Field field) {
        if (field == TerminalPaneSession::Field::snapshot ||
            field == TerminalPaneSession::Field::searchMatches ||
            field == TerminalPaneSession::Field::activeSearchMatchIndex) {
            refreshCanvas();
        }
        if (field != TerminalPaneSession::Field::searchMatches &&
            field != TerminalPaneSession::Field::activeSearchMatchIndex) {
            refreshHeader();
        }
    });
    refresh();
}

TerminalPaneContainerWidget::~TerminalPaneContainerWidget() {
    // The observer is removed here so the pane never calls back into a destroyed container.
    m_pane->removeObserver(m_paneObserver);
}

void TerminalPaneContainerWidget::refresh() {
    refreshHeader();
    refreshFrame();
    refreshCanvas();
}

void TerminalPaneContainerWidget::refreshHeader() {
    auto model = m_model.lock();
    if (!model) {
        return;
    }
    const bool focused = model->focusedPaneID() == m_pane->id();
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                             .arg(controls::css(dotColor(m_pane->state()))));
    m_title->setText(QString::fromStdString(m_pane->displayTitle()));
    m_title->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(TermTheme::css(focused ? TermTheme::Role::primaryText
                                                           : TermTheme::Role::secondaryText)));
    // The destination text is updated only while a host profile exists, so a hidden label keeps
    // its old text.
    m_destination->setVisible(m_pane->hostProfile().has_value());
    if (m_pane->hostProfile()) {
        m_destination->setText(QString::fromStdString(m_pane->hostProfile()->displayDestination()));
    }
    m_badge->setVisible(isBroadcastTarget(*model, *m_pane));
    const TerminalSnapshot& snapshot = m_pane->snapshot();
    // The label shows columns before rows, for example 80×24.
    m_gridSize->setText(QStringLiteral("%1×%2").arg(snapshot.cols()).arg(snapshot.rows()));
    // Reconnect shows in every state that is not running: idle, exited or failed.
    m_reconnect->setVisible(!m_pane->state().isRunning());
    m_sftp->setVisible(m_pane->hostProfile().has_value());
    m_close->setVisible(m_isSplit);
}

void TerminalPaneContainerWidget::refreshFrame() {
    auto model = m_model.lock();
    if (!model) {
        return;
    }
    const bool focused = model->focusedPaneID() == m_pane->id();
    // Broadcast outranks focus. A focused split pane gets a 2px accent border at 0.75, an
    // unfocused one gets 1px subtle, and a lone non-broadcast pane gets none.
    QString border = QStringLiteral("none");
    if (isBroadcastTarget(*model, *m_pane)) {
        border = QStringLiteral("2px solid %1").arg(controls::css(controls::warning(), 0.85));
    } else if (m_isSplit) {
        border = focused
                     ? QStringLiteral("2px solid %1").arg(controls::css(controls::accent(), 0.75))
                     : QStringLiteral("1px solid %1").arg(controls::css(controls::subtleBorder()));
    }
    // The id selector keeps the border on this frame only, so the header and canvas do not inherit
    // it.
    setStyleSheet(QStringLiteral("#paneContainer { border: %1; border-radius: %2px; }")
                      .arg(border)
                      .arg(m_isSplit ? 8 : 0));
}

void TerminalPaneContainerWidget::refreshCanvas() {
    auto model = m_model.lock();
    if (!model) {
        return;
    }
    // A fresh view with a copy of the snapshot is built on every refresh, and the canvas's apply
    // works out what actually changed.
    TerminalCanvasView view;
    view.paneID = m_pane->id();
    view.snapshot = m_pane->snapshot();
    view.fontSize = model->settings().fontSize;
    view.cursorStyle = model->settings().cursorStyle;
    view.isFocused = model->focusedPaneID() == m_pane->id();
    view.isBroadcastActive = isBroadcastTarget(*model, *m_pane);
    view.searchMatches = m_pane->searchMatches();
    view.activeSearchMatchIndex = int(m_pane->activeSearchMatchIndex());

    const std::weak_ptr<TermStudioViewModel> weakModel = m_model;
    const std::weak_ptr<TerminalPaneSession> weakPane = m_pane;
    const TermUUID paneID = m_pane->id();
    // The callbacks capture weak pointers and the pane id rather than this, so they do nothing
    // harmful if the canvas calls them after the model or pane is gone.
    view.onInput = [weakModel, paneID](const std::string& text) {
        if (auto strong = weakModel.lock()) {
            strong->dispatchTerminalInput(text, paneID);
        }
    };
    view.onResize = [weakPane](int rows, int cols) {
        if (auto pane = weakPane.lock()) {
            pane->resize(rows, cols);
        }
    };
    // This asks for focus only when the pane is not already focused, so repeated clicks cause no
    // extra model update.
    view.onFocus = [weakModel, paneID] {
        if (auto strong = weakModel.lock(); strong && strong->focusedPaneID() != paneID) {
            strong->focusPane(paneID);
        }
    };
    // Clearing also empties the search query, so matches found in the cleared text are dropped
    // with it.
    view.onClear = [weakPane] {
        if (auto pane = weakPane.lock()) {
            pane->controller().clearScreen();
            pane->updateSearch("");
        }
    };
    view.onZoom = [weakModel](double delta) {
        if (auto strong = weakModel.lock()) {
            strong->adjustFontSize(delta);
        }
    };
    // A copy of the whole settings is changed and written back, resetting the size to 13.
    view.onResetZoom = [weakModel] {
        if (auto strong = weakModel.lock()) {
            TermSettings settings = strong->settings();
            settings.fontSize = 13;
            strong->updateSettings(settings);
        }
    };
    m_canvas->apply(view);
    // This repeats the header's grid-size text from the same snapshot copy the canvas received, so
    // both agree.
    m_gridSize->setText(
        QStringLiteral("%1×%2").arg(view.snapshot.cols()).arg(view.snapshot.rows()));
}

} // namespace vornterm

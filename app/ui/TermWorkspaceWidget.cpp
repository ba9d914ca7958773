// The workspace view.
#include "app/ui/TermWorkspaceWidget.h"

#include "app/ui/TermStudioControls.h"
#include "app/ui/TermSymbolIcons.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "app/ui/theme/TermTheme.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

namespace vornterm {

namespace controls = TermStudioControls;

namespace {

// Width in pixels at which a chip's title is cut with an ellipsis; the full title stays in the
// tooltip.
constexpr int kChipTitleMaxWidth = 180;
// Pixels the chip row moves per click on either scroll arrow.
constexpr int kChipScrollStep = 160;

// Shows the symbol's icon at 14×14 pixels, or the fallback text when TermSymbolIcons::icon returns
// null for the symbol.
QLabel* symbolLabel(std::string_view symbol, const QString& fallback, QWidget* parent) {
    auto* label = new QLabel(parent);
    const QIcon icon = TermSymbolIcons::icon(symbol);
    if (icon.isNull()) {
        label->setText(fallback);
    } else {
        label->setPixmap(icon.pixmap(14, 14));
    }
    return label;
}

// One tab of the strip; a click anywhere but on its close button selects it.
class WorkspaceTabChip : public QFrame {
public:
    // onSelect is stored for mouse presses; onClose lives only in the close button's lambda.
    WorkspaceTabChip(const TerminalWorkspaceTab& tab, bool isActive, std::function<void()> onSelect,
                     std::function<void()> onClose, QWidget* parent)
        : QFrame(parent)
        , m_onSelect(std::move(onSelect)) {
        setObjectName(QStringLiteral("tabChip"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 4, 3);
        row->setSpacing(6);
        // A tab without a primary pane gets the local-terminal glyph.
        const bool ssh = tab.primaryPane && tab.primaryPane->isSSHSession();
        row->addWidget(symbolLabel(ssh ? "server.rack" : "terminal.fill",
                                   ssh ? QStringLiteral("⌁") : QStringLiteral(">_"), this));
        m_title = new QLabel(this);
        const QString full = QString::fromStdString(TermWorkspaceWidget::chipTitle(tab));
        m_title->setText(
            m_title->fontMetrics().elidedText(full, Qt::ElideRight, kChipTitleMaxWidth));
        m_title->setToolTip(full);
        // The unelided title is kept as a property so fullTitle() and
        // TermWorkspaceWidget::chipTitles report it rather than the shortened label text.
        m_title->setProperty("fullTitle", full);
        row->addWidget(m_title);
        // The split glyph appears only on tabs with two panes and shows the split direction.
        if (tab.secondaryPane) {
            const bool horizontal = tab.splitMode == TerminalSplitMode::horizontal;
            row->addWidget(symbolLabel(horizontal ? "rectangle.split.2x1" : "rectangle.split.1x2",
                                       horizontal ? QStringLiteral("◫") : QStringLiteral("⊟"),
                                       this));
        }
        auto* close = controls::symbolButton("xmark", QStringLiteral("×"), {}, this);
        connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose), this] {
            // The chip goes away with its tab: close after the click has been delivered.
            QMetaObject::invokeMethod(this, onClose, Qt::QueuedConnection);
        });
        row->addWidget(close);
        // The active chip gets a stronger accent fill and border; every other chip uses the
        // surface colour and a subtle border.
        setStyleSheet(
            QStringLiteral("#tabChip { border-radius: 6px; background: %1; border: 1px solid %2; }")
                .arg(isActive ? controls::css(controls::accent(), 0.22)
                              : controls::css(controls::surface(), 0.6))
                .arg(isActive ? controls::css(controls::accent(), 0.7)
                              : controls::css(controls::subtleBorder())));
    }

    QString fullTitle() const { return m_title->property("fullTitle").toString(); }

protected:
    // Only the left button selects; the close button handles its own click, so pressing it does
    // not reach this handler.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_onSelect) {
            m_onSelect();
        }
    }

private:
    std::function<void()> m_onSelect;
    QLabel* m_title = nullptr;
};

} // namespace

// Joins both pane titles with " | ", for example "web" and "db" give "web | db"; a tab without a
// primary pane yields an empty string, or " | db" if it has a second pane.
std::string TermWorkspaceWidget::chipTitle(const TerminalWorkspaceTab& tab) {
    std::string title = tab.primaryPane ? tab.primaryPane->displayTitle() : std::string();
    if (tab.secondaryPane) {
        title += " | " + tab.secondaryPane->displayTitle();
    }
    return title;
}

// The strip, banner and find bar must exist before retranslate and refreshNow run, since both
// write to their controls; the pane area takes all remaining height.
TermWorkspaceWidget::TermWorkspaceWidget(std::shared_ptr<TermStudioViewModel> model,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTabStrip(layout);
    buildBroadcastBanner(layout);
    buildFindBar(layout);
    m_paneArea = new QWidget(this);
    m_paneLayout = new QVBoxLayout(m_paneArea);
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_paneArea, 1);

    // Language changes only re-set texts; tab list or active-tab changes need a structural
    // rebuild; any other field gets a light refresh.
    m_modelObserver = m_model->addObserver([this](TermStudioViewModel::Field field) {
        using Field = TermStudioViewModel::Field;
        if (field == Field::language) {
            retranslate();
            return;
        }
        scheduleRefresh(field == Field::tabs || field == Field::activeTabID);
    });
    // Forces the first refreshNow to observe the panes and build the pane content.
    m_structureDirty = true;
    retranslate();
    refreshNow();
}

// Unhooks from the model and from every pane still alive, so no callback reaches this widget after
// it is gone.
TermWorkspaceWidget::~TermWorkspaceWidget() {
    m_model->removeObserver(m_modelObserver);
    clearPaneObservers();
}

void TermWorkspaceWidget::buildTabStrip(QVBoxLayout* layout) {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    // The chips scroll sideways under two arrows of our own; no scroll bar covers them.
    m_scrollLeft = controls::symbolButton("chevron.left", QStringLiteral("‹"), {}, strip);
    m_scrollRight = controls::symbolButton("chevron.right", QStringLiteral("›"), {}, strip);
    m_chipScroll = new QScrollArea(strip);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(36);
    m_chipRow = new QWidget(m_chipScroll);
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(6);
    m_chipLayout->addStretch(1);
    m_chipScroll->setWidget(m_chipRow);
    // The filters catch wheel events over the chips and resizes of the row and the scroll area.
    m_chipScroll->installEventFilter(this);
    m_chipScroll->viewport()->installEventFilter(this);
    m_chipRow->installEventFilter(this);
    row->addWidget(m_scrollLeft);
    row->addWidget(m_chipScroll, 1);
    row->addWidget(m_scrollRight);
    // The scroll bar stays hidden, but it still tracks the range and position that the arrows, the
    // wheel and revealActiveChip move.
    QScrollBar* bar = m_chipScroll->horizontalScrollBar();
    connect(m_scrollLeft, &QToolButton::clicked, this,
            [bar] { bar->setValue(bar->value() - kChipScrollStep); });
    connect(m_scrollRight, &QToolButton::clicked, this,
            [bar] { bar->setValue(bar->value() + kChipScrollStep); });
    // Arrow visibility and enabled state follow both scrolling and changes in row width.
    connect(bar, &QScrollBar::valueChanged, this, [this] { refreshScrollArrows(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { refreshScrollArrows(); });

    m_newTab = controls::symbolButton("plus", QStringLiteral("+"), {}, strip);
    m_splitRight = controls::symbolButton("rectangle.split.2x1", QStringLiteral("◫"), {}, strip);
    m_splitDown = controls::symbolButton("rectangle.split.1x2", QStringLiteral("⊟"), {}, strip);
    m_findButton = controls::symbolButton("magnifyingglass", QStringLiteral("⌕"), {}, strip);
    m_clearButton = controls::symbolButton("eraser.line.dashed", QStringLiteral("⌫"), {}, strip);
    m_sftpButton = controls::symbolButton("arrow.left.arrow.right.circle.fill",
                                          QStringLiteral("SFTP"), {}, strip);
    auto* separator = new QFrame(strip);
    separator->setProperty(TermTheme::kRoleProperty, QStringLiteral("vdivider"));
    separator->setFixedSize(1, 20);
    row->addWidget(separator);
    for (QToolButton* button :
         {m_newTab, m_splitRight, m_splitDown, m_findButton, m_clearButton, m_sftpButton}) {
        row->addWidget(button);
    }
    connect(m_newTab, &QToolButton::clicked, this, [this] { m_model->openLocalShellTab(); });
    connect(m_splitRight, &QToolButton::clicked, this,
            [this] { m_model->splitActiveTab(TerminalSplitMode::horizontal); });
    connect(m_splitDown, &QToolButton::clicked, this,
            [this] { m_model->splitActiveTab(TerminalSplitMode::vertical); });
    connect(m_findButton, &QToolButton::clicked, this, [this] { m_model->toggleFindBar(); });
    // Goes through clearFocusedPane so the button and the menu clear the same way.
    connect(m_clearButton, &QToolButton::clicked, this, [this] { clearFocusedPane(); });
    connect(m_sftpButton, &QToolButton::clicked, this,
            [this] { m_model->openFocusedPaneInVornFerrySFTP(); });
    layout->addWidget(strip);
    layout->addWidget(controls::divider(this));
}

void TermWorkspaceWidget::clearFocusedPane() {
    // As the menu's clear does: the screen, then the pane's hits (the active index goes to 0).
    if (auto pane = m_model->focusedPane()) {
        pane->controller().clearScreen();
        pane->updateSearch("");
    }
}

// Wraps around in both directions; with 3 tabs and the first active, delta -1 gives ((0 - 1) % 3 +
// 3) % 3 = 2, the last tab.
void TermWorkspaceWidget::selectAdjacentTab(int delta) {
    const auto& tabs = m_model->tabs();
    const auto index = m_model->activeTabIndex();
    // Does nothing when there are no tabs or no tab is active.
    if (tabs.empty() || !index) {
        return;
    }
    const auto count = std::ptrdiff_t(tabs.size());
    const auto next = ((std::ptrdiff_t(*index) + delta) % count + count) % count;
    m_model->selectTab(tabs[std::size_t(next)].id);
}

// Each controls::text call picks the string for the model's current language.
void TermWorkspaceWidget::retranslate() {
    const TermStudioViewModel& m = *m_model;
    m_newTab->setToolTip(controls::text(m, "New Local Shell Tab (Ctrl+Shift+T)",
                                        "Yeni Yerel Kabuk Sekmesi (Ctrl+Shift+T)"));
    m_splitRight->setToolTip(
        controls::text(m, "Split Right (Ctrl+Shift+D)", "Sağa Böl (Ctrl+Shift+D)"));
    m_splitDown->setToolTip(
        controls::text(m, "Split Down (Ctrl+Shift+Alt+D)", "Aşağı Böl (Ctrl+Shift+Alt+D)"));
    m_findButton->setToolTip(
        controls::text(m, "Find in Terminal (Ctrl+Shift+F)", "Terminalde Bul (Ctrl+Shift+F)"));
    m_clearButton->setToolTip(
        controls::text(m, "Clear Terminal (Ctrl+Shift+K)", "Terminali Temizle (Ctrl+Shift+K)"));
    m_sftpButton->setToolTip(
        controls::text(m, "Open SFTP in VornFerry", "VornFerry içinde SFTP Aç"));
    m_scrollLeft->setToolTip(
        controls::text(m, "Previous Tab (Ctrl+Page Up)", "Önceki Sekme (Ctrl+Page Up)"));
    m_scrollRight->setToolTip(
        controls::text(m, "Next Tab (Ctrl+Page Down)", "Sonraki Sekme (Ctrl+Page Down)"));
    m_findField->setPlaceholderText(
        controls::text(m, "Search scrollback & screen...", "Geçmiş ve ekranda ara..."));
    m_disableBroadcast->setText(controls::text(m, "Disable", "Kapat"));
    // The empty state is built in the language of its time: build it again.
    if (m_shownKey && !m_shownKey->primary) {
        // Clearing the shown key makes refreshPanes see a different key and rebuild the empty
        // state with the new texts.
        m_shownKey.reset();
        m_structureDirty = true;
    }
    // Passes along any pending structural flag, so a rebuild requested here or earlier is not
    // lost.
    scheduleRefresh(m_structureDirty);
}

bool TermWorkspaceWidget::eventFilter(QObject* watched, QEvent* event) {
    // Only the scroll area and its viewport are checked for wheel events.
    if (event->type() == QEvent::Wheel &&
        (watched == m_chipScroll->viewport() || watched == m_chipScroll)) {
        // A plain wheel over the chips scrolls them sideways.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Vertical wheel movement is used when present, else horizontal; one 120-unit notch moves
        // the row 60 pixels, and returning true stops the scroll area from handling it again.
        const int delta =
            wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        QScrollBar* bar = m_chipScroll->horizontalScrollBar();
        bar->setValue(bar->value() - delta / 2);
        return true;
    }
    // A row resize means the chips changed, so the active chip is brought back into view as well.
    if (event->type() == QEvent::Resize && (watched == m_chipRow || watched == m_chipScroll)) {
        refreshScrollArrows();
        if (watched == m_chipRow) {
            revealActiveChip();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TermWorkspaceWidget::refreshScrollArrows() {
    QScrollBar* bar = m_chipScroll->horizontalScrollBar();
    // The arrows show only when the chips overflow; each is disabled at its end of the range.
    const bool overflow = bar->maximum() > 0;
    m_scrollLeft->setVisible(overflow);
    m_scrollRight->setVisible(overflow);
    m_scrollLeft->setEnabled(bar->value() > bar->minimum());
    m_scrollRight->setEnabled(bar->value() < bar->maximum());
}

void TermWorkspaceWidget::revealActiveChip() {
    const auto index = m_model->activeTabIndex();
    // The chip list can lag behind the model until the next refresh, so an index past its end is
    // ignored.
    if (!index || *index >= m_chips.size()) {
        return;
    }
    // Leaves a 24-pixel horizontal margin so the chip does not sit hard against an arrow.
    m_chipScroll->ensureWidgetVisible(m_chips[*index], 24, 0);
}

void TermWorkspaceWidget::buildBroadcastBanner(QVBoxLayout* layout) {
    m_broadcastBanner = new QFrame(this);
    m_broadcastBanner->setObjectName(QStringLiteral("broadcastBanner"));
    m_broadcastBanner->setStyleSheet(
        QStringLiteral("#broadcastBanner { background: %1; border-top: 1px solid %2; "
                       "border-bottom: 1px solid %2; } QLabel { color: %3; }")
            .arg(controls::css(controls::warning(), 0.14))
            .arg(controls::css(controls::warning(), 0.5))
            .arg(controls::css(controls::warning())));
    auto* row = new QHBoxLayout(m_broadcastBanner);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(
        symbolLabel("dot.radiowaves.left.and.right", QStringLiteral("◉"), m_broadcastBanner));
    m_broadcastText = new QLabel(m_broadcastBanner);
    row->addWidget(m_broadcastText, 1);
    m_scopeGroup = new QButtonGroup(m_broadcastBanner);
    m_scopeGroup->setExclusive(true);
    // Each segment's button id is its index in kAllBroadcastScopes, which the idClicked handler
    // maps back to a scope.
    for (std::size_t i = 0; i < kAllBroadcastScopes.size(); ++i) {
        auto* segment = new QPushButton(m_broadcastBanner);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setProperty(TermTheme::kRoleProperty, QStringLiteral("segment"));
        m_scopeGroup->addButton(segment, int(i));
        row->addWidget(segment);
    }
    connect(m_scopeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setBroadcastScope(kAllBroadcastScopes[std::size_t(id)]); });
    m_disableBroadcast = new QPushButton(m_broadcastBanner);
    m_disableBroadcast->setFocusPolicy(Qt::NoFocus);
    connect(m_disableBroadcast, &QPushButton::clicked, this,
            [this] { m_model->requestToggleBroadcast(); });
    row->addWidget(m_disableBroadcast);
    layout->addWidget(m_broadcastBanner);
}

void TermWorkspaceWidget::buildFindBar(QVBoxLayout* layout) {
    m_findBar = new QFrame(this);
    auto* row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(symbolLabel("magnifyingglass", QStringLiteral("⌕"), m_findBar));
    m_findField = new QLineEdit(m_findBar);
    row->addWidget(m_findField, 1);
    m_findCounter = new QLabel(m_findBar);
    row->addWidget(m_findCounter);
    auto* previous = controls::symbolButton("chevron.up", QStringLiteral("▲"), {}, m_findBar);
    auto* next = controls::symbolButton("chevron.down", QStringLiteral("▼"), {}, m_findBar);
    auto* close = controls::symbolButton("xmark", QStringLiteral("×"), {}, m_findBar);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(close);
    // textEdited fires only on user edits, so refreshFindBar's setText does not send the query
    // back to the model.
    connect(m_findField, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string query = text.toStdString();
        m_model->setFindQuery(query);
        if (auto pane = m_model->focusedPane()) {
            pane->updateSearch(query);
        }
    });
    // Return steps to the next match, like the down arrow.
    connect(m_findField, &QLineEdit::returnPressed, this, [this] {
        if (auto pane = m_model->focusedPane()) {
            pane->nextSearchMatch();
        }
    });
    connect(previous, &QToolButton::clicked, this, [this] {
        if (auto pane = m_model->focusedPane()) {
            pane->previousSearchMatch();
        }
    });
    connect(next, &QToolButton::clicked, this, [this] {
        if (auto pane = m_model->focusedPane()) {
            pane->nextSearchMatch();
        }
    });
    connect(close, &QToolButton::clicked, this, [this] { m_model->toggleFindBar(); });
    // Escape in the field closes the bar, as its close button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_findField);
    // The shortcut fires only while the find field has focus.
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_model->isFindBarPresented()) {
            m_model->toggleFindBar();
        }
    });
    layout->addWidget(m_findBar);
    m_findDivider = controls::divider(this);
    layout->addWidget(m_findDivider);
}

// Coalesces notifications: three model changes in one event-loop turn give one refreshNow, and a
// structural request stays set until that refresh consumes it.
void TermWorkspaceWidget::scheduleRefresh(bool structure) {
    m_structureDirty = m_structureDirty || structure;
    if (m_refreshScheduled) {
        return;
    }
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void TermWorkspaceWidget::refreshNow() {
    // Cleared first so a notification raised during the refresh schedules a new one.
    m_refreshScheduled = false;
    // Observing the panes and rebuilding the pane widgets happen only on structural changes;
    // chips, banner, find bar, toolbar and containers update on every refresh.
    if (m_structureDirty) {
        m_structureDirty = false;
        observePanes();
        refreshPanes();
    }
    refreshChips();
    refreshBanner();
    refreshFindBar();
    refreshToolbar();
    for (TerminalPaneContainerWidget* container : m_containers) {
        container->refresh();
    }
}

void TermWorkspaceWidget::clearPaneObservers() {
    // Panes already destroyed are skipped; their observers went with them.
    for (const auto& [weakPane, id] : m_paneObservers) {
        if (auto pane = weakPane.lock()) {
            pane->removeObserver(id);
        }
    }
    m_paneObservers.clear();
}

void TermWorkspaceWidget::observePanes() {
    clearPaneObservers();
    for (const auto& pane : m_model->allOpenPanes()) {
        // Snapshot updates do not refresh the workspace; every other pane field causes a light
        // refresh.
        const TermObserverID id = pane->addObserver([this](TerminalPaneSession::Field field) {
            if (field != TerminalPaneSession::Field::snapshot) {
                scheduleRefresh(false);
            }
        });
        m_paneObservers.emplace_back(pane, id);
    }
}

// Every entry of m_chips is created as a WorkspaceTabChip in refreshChips, which the cast relies
// on.
std::vector<QString> TermWorkspaceWidget::chipTitles() const {
    std::vector<QString> titles;
    for (QWidget* chip : m_chips) {
        titles.push_back(static_cast<WorkspaceTabChip*>(chip)->fullTitle());
    }
    return titles;
}

void TermWorkspaceWidget::refreshChips() {
    // Old chips leave the layout and hide at once; deletion waits for the event loop.
    for (QWidget* chip : m_chips) {
        m_chipLayout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    int index = 0;
    for (const TerminalWorkspaceTab& tab : m_model->tabs()) {
        const TermUUID id = tab.id;
        auto* chip = new WorkspaceTabChip(
            tab, m_model->activeTabID() == id, [this, id] { m_model->selectTab(id); },
            [this, id] { m_model->closeTab(id); }, m_chipRow);
        // Inserting by position keeps the chips ahead of the trailing stretch added in
        // buildTabStrip.
        m_chipLayout->insertWidget(index++, chip);
        // Shown now, not on the next turn of the loop, so the row measures its chips at once.
        chip->show();
        m_chips.push_back(chip);
    }
    // The row's new size arrives with its layout; reveal the active chip now and once it has.
    m_chipLayout->activate();
    revealActiveChip();
    QTimer::singleShot(0, this, [this] { revealActiveChip(); });
}

// The key is the active tab's pane ids and split mode; a tab with one pane always counts as
// single, whatever its split mode.
void TermWorkspaceWidget::refreshPanes() {
    const TerminalWorkspaceTab* tab = m_model->activeTab();
    PaneKey key;
    if (tab) {
        key.primary = tab->primaryPane ? std::optional(tab->primaryPane->id()) : std::nullopt;
        key.secondary = tab->secondaryPane ? std::optional(tab->secondaryPane->id()) : std::nullopt;
        key.mode = tab->secondaryPane ? tab->splitMode : TerminalSplitMode::single;
    }
    // An unchanged key keeps the existing pane widgets instead of building them again.
    if (m_shownKey == key && m_paneContent) {
        return;
    }
    m_shownKey = key;
    // The old containers are dropped from the list before their widget is scheduled for deletion,
    // so refreshNow never refreshes a widget on its way out.
    m_containers.clear();
    if (m_paneContent) {
        m_paneLayout->removeWidget(m_paneContent);
        m_paneContent->hide();
        m_paneContent->deleteLater();
        m_paneContent = nullptr;
    }

    // No active tab, or one without a primary pane, shows the empty state with a button that opens
    // a local shell.
    if (!tab || !tab->primaryPane) {
        auto* empty = new QWidget(m_paneArea);
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        auto* icon = symbolLabel("terminal.fill", QStringLiteral(">_"), empty);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* label = new QLabel(
            controls::text(*m_model, "No open terminal sessions", "Açık terminal oturumu yok"),
            empty);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        auto* button =
            new QPushButton(controls::text(*m_model, "New Local Shell", "Yeni Yerel Kabuk"), empty);
        connect(button, &QPushButton::clicked, this, [this] { m_model->openLocalShellTab(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_paneContent = empty;
    } else if (!tab->secondaryPane) {
        // A single pane is passed false here; split halves are passed true.
        auto* container =
            new TerminalPaneContainerWidget(m_model, tab->primaryPane, false, m_paneArea);
        m_containers.push_back(container);
        m_paneContent = container;
    } else {
        // Vertical mode stacks the panes top and bottom; horizontal mode puts them side by side,
        // matching "Split Right".
        auto* splitter = new QSplitter(
            tab->splitMode == TerminalSplitMode::vertical ? Qt::Vertical : Qt::Horizontal,
            m_paneArea);
        // Neither half can be dragged down to nothing.
        splitter->setChildrenCollapsible(false);
        for (const auto& pane : {tab->primaryPane, tab->secondaryPane}) {
            auto* container = new TerminalPaneContainerWidget(m_model, pane, true, splitter);
            splitter->addWidget(container);
            m_containers.push_back(container);
        }
        // Equal stretch keeps the halves even as the splitter gets its first real size.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 1);
        // Equal starting sizes, scaled by the splitter to its real size.
        splitter->setSizes({1, 1});
        m_paneContent = splitter;
    }
    m_paneLayout->addWidget(m_paneContent);
}

// The text and segments are updated only while broadcasting is on; otherwise the banner is just
// hidden.
void TermWorkspaceWidget::refreshBanner() {
    const bool enabled = m_model->isBroadcastEnabled();
    m_broadcastBanner->setVisible(enabled);
    if (!enabled) {
        return;
    }
    // The count is the number of target panes, for example 3 gives "…sent to 3 running pane(s)."
    const int count = int(m_model->broadcastTargetPanes().size());
    m_broadcastText->setText(
        controls::text(*m_model,
                       "BROADCAST ACTIVE — Keystrokes & snippets are sent to %1 running pane(s).",
                       "TOPLU YAYIN AKTİF — Klavye girişi ve kısayollar %1 aktif bölmeye "
                       "gönderiliyor.")
            .arg(count));
    // Segment labels are re-set in the current language, and only the segment matching the model's
    // scope is checked.
    for (std::size_t i = 0; i < kAllBroadcastScopes.size(); ++i) {
        QAbstractButton* segment = m_scopeGroup->button(int(i));
        segment->setText(
            QString::fromStdString(label(kAllBroadcastScopes[i], m_model->language())));
        segment->setChecked(kAllBroadcastScopes[i] == m_model->broadcastScope());
    }
}

void TermWorkspaceWidget::refreshFindBar() {
    const bool presented = m_model->isFindBarPresented();
    // Read before the visibility change, so focus moves only when the bar goes from hidden to
    // shown while the workspace itself is visible.
    const bool wasVisible = m_findBar->isVisible();
    m_findBar->setVisible(presented);
    m_findDivider->setVisible(presented);
    const QString query = QString::fromStdString(m_model->findQuery());
    // Setting the text only when it differs keeps the cursor position while the user types.
    if (m_findField->text() != query) {
        m_findField->setText(query);
    }
    if (presented && !wasVisible && isVisible()) {
        m_findField->setFocus(Qt::OtherFocusReason);
    }
    // An empty query hides the counter entirely.
    if (query.isEmpty()) {
        m_findCounter->hide();
        return;
    }
    m_findCounter->show();
    const auto pane = m_model->focusedPane();
    const std::size_t hits = pane ? pane->searchMatches().size() : 0;
    if (hits == 0) {
        m_findCounter->setText(QStringLiteral("0/0"));
        m_findCounter->setStyleSheet(
            QStringLiteral("color: %1;").arg(controls::css(controls::warning())));
    } else {
        // At the cap the total is unknown: "10000+" reads the same in both languages.
        const QString total =
            pane->hasMoreSearchMatches() ? QStringLiteral("%1+").arg(hits) : QString::number(hits);
        // The active index is zero-based, so the third of 15 hits shows "3/15", or "3/15+" when
        // the pane reports more matches beyond its list.
        m_findCounter->setText(
            QStringLiteral("%1/%2").arg(pane->activeSearchMatchIndex() + 1).arg(total));
        m_findCounter->setStyleSheet(
            QStringLiteral("color: %1;").arg(controls::css(controls::accent())));
    }
}

// The SFTP button shows only when a pane has focus and reports an SFTP URL.
void TermWorkspaceWidget::refreshToolbar() {
    const auto pane = m_model->focusedPane();
    m_sftpButton->setVisible(pane && pane->sftpURLString().has_value());
}

} // namespace vornterm

// The quick-connect palette overlay.
#include "app/ui/palette/QuickConnectPaletteView.h"

#include "app/ui/sheets/TermOverlaySymbols.h"
#include "app/ui/theme/TermTheme.h"
#include "kit/text/VornText.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

namespace vornterm {

namespace {

using Kind = QuickConnectPaletteState::Row::Kind;
using Role = TermTheme::Role;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QPixmap symbolPixmap(std::string_view symbol, int size = 18) {
    return overlaySymbol(symbol).pixmap(size, size);
}

QLabel* sectionHeader(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(TermTheme::font(11, QFont::DemiBold));
    TermTheme::setRole(label, "muted");
    label->setContentsMargins(8, 8, 8, 2);
    return label;
}

// Upper-cases the snippet group for its badge. Each char goes through unsigned char because
// std::toupper accepts only values that fit an unsigned char (or EOF), and a plain char above 127
// may be negative.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Shows a section's header when it lists anything, and one row for each entry, filled by
// `fill`; the rows shown are added to `shown` in listing order.
template <class Entry, class Fill>
void showSection(QLabel* header, const std::vector<QuickConnectPaletteRow*>& rows,
                 const std::vector<const Entry*>& entries,
                 std::vector<QuickConnectPaletteRow*>& shown, Fill fill) {
    // Only as many pooled rows as there are entries are shown and filled. A section with more
    // entries than pool rows shows just the first pool-size entries. A section with no entries
    // hides its header as well as every row.
    header->setVisible(!entries.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setVisible(i < entries.size());
        if (i < entries.size()) {
            fill(rows[i], *entries[i]);
            shown.push_back(rows[i]);
        }
    }
}

} // namespace

// ---- Row ---------------------------------------------------------------------------------------

QuickConnectPaletteRow::QuickConnectPaletteRow(QWidget* parent, bool withSFTPButton)
    : QWidget(parent) {
    // The hover attribute lets enterEvent fire, so moving the pointer over a row can move the
    // palette's highlight.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(TermTheme::kSpacing);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setFont(TermTheme::font(13, QFont::DemiBold));
    TermTheme::setRole(m_title, "title");
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(TermTheme::monospaceFont(11));
    TermTheme::setRole(m_subtitle, "muted");
    m_subtitle->setTextFormat(Qt::PlainText);
    m_title->setTextFormat(Qt::PlainText);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_badge = new QLabel(this);
    m_badge->setFont(TermTheme::font(10, QFont::Bold));
    m_badge->setMinimumHeight(18);
    m_badge->setTextFormat(Qt::PlainText);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Only rows built with the flag get an SFTP button. sftpButton() returns null on the rest,
    // which is why the palette checks it before wiring.
    if (withSFTPButton) {
        m_sftp = new QToolButton(this);
        m_sftp->setIcon(overlaySymbol("arrow.left.arrow.right.circle.fill"));
        m_sftp->setAutoRaise(true);
        m_sftp->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_sftp);
    }
}

void QuickConnectPaletteRow::setContent(const QIcon& icon, const QString& title,
                                        const QString& subtitle, const QString& badge,
                                        const char* badgeRole) {
    m_icon->setPixmap(icon.pixmap(18, 18));
    // Long names are shown elided, never wrapped across the panel.
    const QFontMetrics titleMetrics(m_title->font());
    // Text is capped at 512 characters before it is measured, then elided to 380 pixels. For
    // example, a 2000-character name is cut to 512 and then to whatever fits, ending in an
    // ellipsis.
    m_title->setText(titleMetrics.elidedText(title.left(512), Qt::ElideRight, 380));
    const QFontMetrics subtitleMetrics(m_subtitle->font());
    QString oneLine = subtitle.left(512);
    // Newlines become spaces so a multi-line snippet template stays on the single subtitle line.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_subtitle->setText(subtitleMetrics.elidedText(oneLine, Qt::ElideRight, 380));
    // Visibility follows the text as given, so an empty subtitle or badge takes no room in the
    // row.
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_badge->setText(badge.left(24));
    m_badge->setVisible(!badge.isEmpty());
    // The role is applied only when it differs from the one already on the badge, because the same
    // pooled row is refilled on every refresh.
    if (m_badge->property(TermTheme::kRoleProperty).toString() != QLatin1String(badgeRole)) {
        TermTheme::setRole(m_badge, badgeRole);
    }
}

void QuickConnectPaletteRow::setHighlighted(bool highlighted) {
    // Repaints only on an actual change.
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

void QuickConnectPaletteRow::paintEvent(QPaintEvent*) {
    // Rows that are not highlighted paint nothing and let the panel background show through.
    if (!m_highlighted) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The path is inset by half a pixel so the one-pixel antialiased border falls inside the
    // widget instead of being clipped at its edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), TermTheme::kControlRadius,
                        TermTheme::kControlRadius);
    QColor fill = TermTheme::color(Role::accent);
    fill.setAlphaF(0.18);
    painter.fillPath(path, fill);
    QColor border = TermTheme::color(Role::accent);
    border.setAlphaF(0.55);
    painter.setPen(border);
    painter.drawPath(path);
}

void QuickConnectPaletteRow::mouseReleaseEvent(QMouseEvent* event) {
    // Activates only if the release is still inside the row, so pressing and then dragging off
    // cancels. A row with no callback ignores the click.
    if (rect().contains(event->position().toPoint()) && onActivate) {
        onActivate();
    }
}

void QuickConnectPaletteRow::enterEvent(QEnterEvent*) {
    // The palette binds this to setHighlighted(index, true), so hovering counts as a user move for
    // Return.
    if (onHover) {
        onHover();
    }
}

// ---- Palette -----------------------------------------------------------------------------------

QuickConnectPaletteView::QuickConnectPaletteView(std::shared_ptr<TermStudioViewModel> model,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("quickConnectPalette"));
    hide();
    // Watching the parent lets eventFilter keep this overlay the parent's size on every resize.
    parent->installEventFilter(this);
    setGeometry(parent->rect());

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("quickConnectPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setFixedWidth(kPanelWidth);
    m_panel->setStyleSheet(
        QStringLiteral("#quickConnectPanel { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(TermTheme::css(Role::cardSurface), TermTheme::css(Role::subtleBorder)));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(TermTheme::kSpacingLarge, TermTheme::kSpacingLarge,
                               TermTheme::kSpacingLarge, TermTheme::kSpacingLarge);
    column->setSpacing(TermTheme::kSpacing);

    auto* searchRow = new QHBoxLayout();
    m_bolt = new QLabel(m_panel);
    m_bolt->setPixmap(symbolPixmap("bolt.horizontal.circle.fill", 20));
    searchRow->addWidget(m_bolt);
    m_search = new QLineEdit(m_panel);
    m_search->setObjectName(QStringLiteral("quickConnectSearch"));
    m_search->setFont(TermTheme::font(15));
    m_search->setFrame(false);
    m_search->setMinimumHeight(30);
    m_search->installEventFilter(this);
    searchRow->addWidget(m_search, 1);
    m_close = new QToolButton(m_panel);
    m_close->setIcon(overlaySymbol("xmark.circle.fill"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    searchRow->addWidget(m_close);
    column->addLayout(searchRow);

    auto* divider = new QFrame(m_panel);
    TermTheme::setRole(divider, "divider");
    column->addWidget(divider);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list widget is resized with the scroll area. Horizontal scrolling is off, so long rows
    // rely on the elision in setContent.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(kListMaximumHeight);
    auto* list = new QWidget(m_scroll);
    list->setObjectName(QStringLiteral("quickConnectList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    // A fixed pool of rows in listing order, reconfigured on every keystroke: building widgets
    // per keystroke would cost more than filtering thousands of records.
    const auto addRow = [&](bool sftp) {
        auto* row = new QuickConnectPaletteRow(list, sftp);
        rows->addWidget(row);
        return row;
    };
    // Pool order matches listing order: the direct row, the shell row, then the host, tunnel and
    // snippet sections, each sized by the state's display limit.
    m_directRow = addRow(false);
    m_shellRow = addRow(false);
    m_hostHeader = sectionHeader(list);
    rows->addWidget(m_hostHeader);
    for (std::size_t i = 0; i < QuickConnectPaletteState::kHostDisplayLimit; ++i) {
        m_hostRows.push_back(addRow(true));
    }
    m_tunnelHeader = sectionHeader(list);
    rows->addWidget(m_tunnelHeader);
    for (std::size_t i = 0; i < QuickConnectPaletteState::kTunnelDisplayLimit; ++i) {
        m_tunnelRows.push_back(addRow(false));
    }
    m_snippetHeader = sectionHeader(list);
    rows->addWidget(m_snippetHeader);
    for (std::size_t i = 0; i < QuickConnectPaletteState::kSnippetDisplayLimit; ++i) {
        m_snippetRows.push_back(addRow(false));
    }
    rows->addStretch(1);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll);

    // The opacity effect covers the whole overlay, and m_fade drives its opacity both when opening
    // and when closing.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1);
    setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // The overlay is hidden only when a fade ends while the model no longer presents the palette.
    // A fade-in ending while presented leaves it shown.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_model->isQuickConnectPresented()) {
            hide();
        }
    });

    // textEdited fires for user typing, not for the clear() in presentationChanged. Each edit
    // resets m_userMoved so Return goes back to the primary match.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.query = text.toStdString();
        m_userMoved = false;
        refresh();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_close, &QToolButton::clicked, this,
            [this] { m_model->setQuickConnectPresented(false); });

    // Presentation changes start a fade. Data changes refresh only while visible, since a hidden
    // palette refreshes when it is next presented. A language change retranslates.
    m_observer = m_model->addObserver([this](TermStudioViewModel::Field field) {
        using Field = TermStudioViewModel::Field;
        switch (field) {
        case Field::isQuickConnectPresented:
            presentationChanged();
            break;
        case Field::hosts:
        case Field::tunnels:
        case Field::tunnelStatuses:
        case Field::snippets:
            if (isVisible()) {
                refresh();
            }
            break;
        case Field::language:
            retranslate();
            break;
        default:
            break;
        }
    });
    retranslate();
    // Covers a model that was already presenting the palette when this view was built.
    if (m_model->isQuickConnectPresented()) {
        presentationChanged();
    }
}

// The observer lambda captures this, so it has to be removed before the view goes away.
QuickConnectPaletteView::~QuickConnectPaletteView() {
    m_model->removeObserver(m_observer);
}

QuickConnectPaletteRow* QuickConnectPaletteView::rowWidget(int row) const {
    // Any index outside m_rowWidgets, including -1, gives null.
    if (row < 0 || row >= static_cast<int>(m_rowWidgets.size())) {
        return nullptr;
    }
    return m_rowWidgets[static_cast<std::size_t>(row)];
}

void QuickConnectPaletteView::presentationChanged() {
    // The cast holds because the constructor installs a QGraphicsOpacityEffect as this widget's
    // effect.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // Stopping the running fade first lets a reversal mid-fade start from the current opacity.
    m_fade->stop();
    if (m_model->isQuickConnectPresented()) {
        // A new palette starts empty each time it is shown.
        m_search->clear();
        m_state.query.clear();
        m_userMoved = false;
        refresh();
        setGeometry(parentWidget()->rect());
        // Focus is recorded only when it comes from outside the palette. Presenting again while
        // already open therefore does not record the search field as the place to return to.
        if (!isVisible() || !isAncestorOf(QApplication::focusWidget())) {
            m_previousFocus = QApplication::focusWidget();
        }
        raise();
        show();
        m_search->setFocus(Qt::OtherFocusReason);
        // Reopened mid-fade-out, the fade starts from where the opacity is; otherwise it starts
        // from 0. For example, a close that reached 0.4 and is then reopened fades from 0.4 to
        // 1.0.
        m_fade->setStartValue(effect->opacity() < 1 && isVisible() ? effect->opacity() : 0.0);
        m_fade->setEndValue(1.0);
    } else {
        // Already hidden means there is nothing to fade, and focus is left alone.
        if (!isVisible()) {
            return;
        }
        m_fade->setStartValue(effect->opacity());
        m_fade->setEndValue(0.0);
        // Keys go back at once, not after the fade, to where they were before the palette.
        if (m_previousFocus) {
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        } else if (parentWidget()) {
            parentWidget()->setFocus(Qt::OtherFocusReason);
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    // While closing, mouse events pass through to the studio during the fade-out. While presented,
    // the overlay catches them so a click outside the panel closes it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_model->isQuickConnectPresented());
    m_fade->start();
}

void QuickConnectPaletteView::retranslate() {
    const auto language = m_model->language();
    // Picks the English or Turkish string according to the model's language.
    const auto t = [&](const char* en, const char* tr) {
        return qs(vornkit::vornText(en, tr, std::nullopt, language));
    };
    m_search->setPlaceholderText(t("Search hosts, snippets, or type user@host:port...",
                                   "Sunucu, kısayol ara veya kullanıcı@sunucu:port yaz..."));
    m_close->setToolTip(t("Close", "Kapat"));
    m_hostHeader->setText(t("SSH Hosts", "SSH Sunucuları"));
    m_tunnelHeader->setText(t("Port Tunnels", "Port Tünelleri"));
    m_snippetHeader->setText(t("Command Snippets", "Komut Kısayolları"));
    // Every host row was built with an SFTP button, so sftpButton() is not null here.
    for (auto* row : m_hostRows) {
        row->sftpButton()->setToolTip(t("Open SFTP in VornFerry", "VornFerry içinde SFTP Aç"));
    }
    // Row titles are set in refresh, so a visible palette refreshes to pick up the new language.
    if (isVisible()) {
        refresh();
    }
}

void QuickConnectPaletteView::refresh() {
    const TermStudioViewModel& model = *m_model;
    const auto language = model.language();
    const auto t = [&](const char* en, const char* tr) {
        return qs(vornkit::vornText(en, tr, std::nullopt, language));
    };
    // The listing is recomputed from the query and the model. m_rowWidgets is rebuilt below in the
    // same order, and its indexes are what activateRow and sftpRow receive as listing positions.
    m_listing = m_state.listing(model);
    m_rowWidgets.clear();

    m_directRow->setVisible(m_listing.destination.has_value());
    if (m_listing.destination) {
        m_directRow->setContent(overlaySymbol("bolt.horizontal.circle.fill"),
                                t("Direct SSH Connect", "Doğrudan SSH Bağlan"),
                                qs(m_listing.destination->display), QStringLiteral("SSH"), "badge");
        m_rowWidgets.push_back(m_directRow);
    }
    // The shell row is always listed, so m_rowWidgets holds at least one widget after every
    // refresh.
    m_shellRow->setContent(overlaySymbol("terminal.fill"),
                           t("New Local Shell Tab", "Yeni Yerel Kabuk Sekmesi"), QString(),
                           QString(), "badge");
    m_rowWidgets.push_back(m_shellRow);

    showSection(m_hostHeader, m_hostRows, m_listing.hosts, m_rowWidgets,
                [](QuickConnectPaletteRow* row, const SSHHostProfile& host) {
                    row->setContent(overlaySymbol("server.rack"), qs(host.name),
                                    qs(host.displayDestination()), QStringLiteral("SSH"), "badge");
                });
    showSection(m_tunnelHeader, m_tunnelRows, m_listing.tunnels, m_rowWidgets,
                [&model](QuickConnectPaletteRow* row, const SSHTunnelRule& rule) {
                    // A tunnel that is active or connecting shows STOP in the success role; any
                    // other status shows START.
                    const auto kind = model.status(rule).kind();
                    const bool running = kind == SSHTunnelStatus::Kind::active ||
                                         kind == SSHTunnelStatus::Kind::connecting;
                    row->setContent(overlaySymbol("point.3.connected.trianglepath.dotted"),
                                    qs(rule.name), qs(rule.displaySpec()),
                                    running ? QStringLiteral("STOP") : QStringLiteral("START"),
                                    running ? "success" : "badge");
                });
    showSection(m_snippetHeader, m_snippetRows, m_listing.snippets, m_rowWidgets,
                [](QuickConnectPaletteRow* row, const CommandSnippet& snippet) {
                    row->setContent(overlaySymbol("text.badge.star"), qs(snippet.title),
                                    qs(snippet.templateText), qs(upper(snippet.group)),
                                    "badgeWarning");
                });
    // Callbacks are rebound on every refresh because a pooled widget may stand for a different row
    // index each time.
    for (std::size_t i = 0; i < m_rowWidgets.size(); ++i) {
        const int index = static_cast<int>(i);
        m_rowWidgets[i]->onActivate = [this, index] { activateRow(index); };
        m_rowWidgets[i]->onHover = [this, index] { setHighlighted(index, true); };
        if (m_rowWidgets[i]->sftpButton()) {
            // Drops the connection made by the previous refresh. Without this, each refresh would
            // add another one, and a single click would call sftpRow for stale indexes too.
            m_rowWidgets[i]->sftpButton()->disconnect(this);
            connect(m_rowWidgets[i]->sftpButton(), &QToolButton::clicked, this,
                    [this, index] { sftpRow(index); });
        }
    }
    // The highlight returns to the primary row without counting as a user move, so the list does
    // not scroll.
    setHighlighted(primaryRow(), false);
    layoutPanel();
}

int QuickConnectPaletteView::primaryRow() const {
    // The row Return would act on before the user moves.
    int row = 0;
    // With a non-blank query, the first host row wins, even over a typed destination. For example,
    // rows [direct, shell, host, host] with query "web" give 2.
    const bool hasQuery = !m_search->text().trimmed().isEmpty();
    for (std::size_t i = 0; i < m_listing.rows.size(); ++i) {
        if (hasQuery && m_listing.rows[i].kind == Kind::host) {
            return static_cast<int>(i);
        }
    }
    // Otherwise a destination, which is always listed first, wins. Failing that, the last
    // newLocalShell row is chosen, or 0 if none is found.
    if (m_listing.destination) {
        return 0;
    }
    for (std::size_t i = 0; i < m_listing.rows.size(); ++i) {
        if (m_listing.rows[i].kind == Kind::newLocalShell) {
            row = static_cast<int>(i);
        }
    }
    return row;
}

void QuickConnectPaletteView::setHighlighted(int row, bool byUser) {
    // Indexes past the end are clamped to the last row; with no rows the result is -1.
    if (row >= static_cast<int>(m_rowWidgets.size())) {
        row = static_cast<int>(m_rowWidgets.size()) - 1;
    }
    m_highlighted = row;
    // byUser can only set m_userMoved. Only typing and a new presentation clear it.
    m_userMoved = m_userMoved || byUser;
    for (std::size_t i = 0; i < m_rowWidgets.size(); ++i) {
        m_rowWidgets[i]->setHighlighted(static_cast<int>(i) == row);
    }
    // Pool rows hidden by this refresh are absent from m_rowWidgets, so their highlight is cleared
    // here. Otherwise a stale highlight would reappear when they are shown again.
    for (auto* pool : {&m_hostRows, &m_tunnelRows, &m_snippetRows}) {
        for (auto* widget : *pool) {
            if (!widget->isVisible()) {
                widget->setHighlighted(false);
            }
        }
    }
    if (!m_directRow->isVisible()) {
        m_directRow->setHighlighted(false);
    }
    // Only user moves scroll the highlighted row into view, with a 4-pixel vertical margin.
    if (auto* widget = rowWidget(row); widget && byUser) {
        m_scroll->ensureWidgetVisible(widget, 0, 4);
    }
}

void QuickConnectPaletteView::moveHighlight(int delta) {
    const int count = static_cast<int>(m_rowWidgets.size());
    if (count == 0) {
        return;
    }
    // With no highlight, movement starts from row 0. Wrapping example with 5 rows: from 0 and
    // delta -1, ((-1 % 5) + 5) % 5 = 4, the last row; from 4 and delta +1, the result is 0.
    const int from = m_highlighted < 0 ? 0 : m_highlighted;
    setHighlighted(((from + delta) % count + count) % count, true);
}

void QuickConnectPaletteView::submit() {
    // A highlight the user has moved is acted on directly. Otherwise the field's current text goes
    // to the state, which picks its own primary match.
    if (m_userMoved && m_highlighted >= 0) {
        activateRow(m_highlighted);
        return;
    }
    m_state.query = m_search->text().toStdString();
    m_state.submitPrimaryMatch(*m_model);
}

void QuickConnectPaletteView::activateRow(int row) {
    QuickConnectPaletteState::activate(m_listing, static_cast<std::size_t>(row), *m_model);
}

void QuickConnectPaletteView::sftpRow(int row) {
    // Only host rows have an SFTP action. The row's index field selects the profile in
    // m_listing.hosts.
    if (row < 0 || row >= static_cast<int>(m_listing.rows.size()) ||
        m_listing.rows[static_cast<std::size_t>(row)].kind != Kind::host) {
        return;
    }
    // The profile is held by value across the two model calls that follow.
    const SSHHostProfile host =
        *m_listing.hosts[m_listing.rows[static_cast<std::size_t>(row)].index];
    m_model->setQuickConnectPresented(false);
    m_model->openSFTPURLInVornFerry(host.sftpURLString(), host.name);
}

bool QuickConnectPaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Up, Down and Escape are consumed so the line edit never sees them. Every other key,
        // Return included, reaches it, and returnPressed calls submit.
        switch (key->key()) {
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_Down:
            moveHighlight(1);
            return true;
        case Qt::Key_Escape:
            m_model->setQuickConnectPresented(false);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickConnectPaletteView::mousePressEvent(QMouseEvent* event) {
    // A click on the dimmed studio outside the panel closes the palette.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        m_model->setQuickConnectPresented(false);
    }
}

void QuickConnectPaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor shade = TermTheme::color(Role::windowBackground);
    // A 55%-alpha window colour over the whole overlay dims the studio behind the panel.
    shade.setAlphaF(0.55);
    painter.fillRect(rect(), shade);
}

void QuickConnectPaletteView::resizeEvent(QResizeEvent*) {
    layoutPanel();
}

void QuickConnectPaletteView::layoutPanel() {
    // The panel sits near the top, centred, its height following its rows.
    // The list is as tall as its rows, up to its maximum; then it scrolls.
    QWidget* list = m_scroll->widget();
    // Layouts are activated first so the size hints reflect rows just shown or hidden in this
    // pass.
    list->layout()->activate();
    // For example, rows totalling 200 pixels give a 200-pixel list, while 600 pixels are capped at
    // 380 and the rest scrolls.
    m_scroll->setFixedHeight(std::min(list->sizeHint().height(), kListMaximumHeight));
    m_panel->layout()->activate();
    // For example, in a 1000×800 overlay the panel sits at x = (1000 - 560) / 2 = 220, y = 100.
    // With a height of 160, y = max(24, 20) = 24.
    const int x = (width() - kPanelWidth) / 2;
    const int y = std::max(24, height() / 8);
    m_panel->setGeometry(x, y, kPanelWidth, m_panel->sizeHint().height());
}

} // namespace vornterm

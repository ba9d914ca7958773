// The popover's rows and buttons, drawn from the model and the design layer's colour roles.
#include "app/ui/tray/MenuBarTermPopoverView.h"

#include "app/ui/TermSymbolIcons.h"
#include "app/ui/theme/TermTheme.h"
#include "core/ssh/SSHHostColorTag.h"
#include "kit/text/VornText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

namespace {

using Role = TermTheme::Role;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A filled circle, 7 by 7.
class Dot : public QWidget {
public:
    Dot(QColor color, QWidget* parent)
        : QWidget(parent)
        , m_color(std::move(color)) {
        // Fixed size so the row layout never stretches or squeezes the dot; drawEllipse(rect())
        // then fills exactly the 7 by 7 box.
        setFixedSize(7, 7);
    }
    const QColor& color() const { return m_color; }

protected:
    // With no pen, only the brush paints the circle, so no outline widens it past the widget's
    // rect.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Creates a label owned by parent; a null role leaves the theme role unset, as for the tunnel name
// in rebuildTunnels.
QLabel* label(const char* role, QWidget* parent) {
    auto* result = new QLabel(parent);
    if (role) {
        TermTheme::setRole(result, role);
    }
    return result;
}

// Uses the named symbol icon when the lookup gives one, and otherwise the parent style's standard
// pixmap; parent is dereferenced for its style, so it must not be null.
QToolButton* iconButton(std::string_view symbol, QStyle::StandardPixmap fallback, QWidget* parent) {
    auto* button = new QToolButton(parent);
    QIcon icon = TermSymbolIcons::icon(symbol);
    if (icon.isNull()) {
        icon = parent->style()->standardIcon(fallback);
    }
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void clearRows(std::vector<QWidget*>& rows) {
    // Later: a row's own button may be what changed the model.
    for (QWidget* row : rows) {
        // Hidden at once so the row leaves the panel now, while deleteLater defers destruction to
        // the event loop, so a row whose button handler is still running outlives that handler.
        row->hide();
        row->deleteLater();
    }
    // Only the pointers are dropped; the widgets stay with their parent until their deferred
    // deletion runs.
    rows.clear();
}

} // namespace

// Builds the whole widget tree once; after this only refresh runs, resetting texts and rebuilding
// the host and tunnel rows. Qt::Popup closes the frame on a click outside it, which reaches
// hideEvent.
MenuBarTermPopoverView::MenuBarTermPopoverView(std::shared_ptr<TermStudioViewModel> model,
                                               std::function<void()> onOpenStudio, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_model(std::move(model))
    , m_onOpenStudio(std::move(onOpenStudio)) {
    // Default quit handler exits the event loop with code 0; the owner may replace onQuit at any
    // time, since the Quit button reads it only when clicked.
    onQuit = [] { QCoreApplication::exit(0); };
    setObjectName(QStringLiteral("MenuBarTermPopover"));
    TermTheme::setRole(this, "card");
    // Width is fixed at kWidth; only the height follows the content, through adjustSize in
    // refresh.
    setFixedWidth(kWidth);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    root->setSpacing(TermTheme::kSpacingLarge);

    // Header: name and counts on the left, the shortcut on the right.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = label("title", this);
    title->setText(QStringLiteral("VornTerm"));
    title->setFont(TermTheme::font(15, QFont::Bold));
    // Status, button and section texts stay empty here; refresh fills them in the model's language
    // at the end of the constructor and again on each language change.
    m_status = label("secondary", this);
    m_status->setFont(TermTheme::monospaceFont(11));
    titles->addWidget(title);
    titles->addWidget(m_status);
    header->addLayout(titles, 1);
    auto* shortcut = label("badge", this);
    shortcut->setText(QStringLiteral("Ctrl+Alt+K"));
    shortcut->setFont(TermTheme::monospaceFont(11, QFont::Bold));
    header->addWidget(shortcut, 0, Qt::AlignTop);
    root->addLayout(header);

    // Two equal buttons.
    auto* actions = new QHBoxLayout();
    // Created with icons only; their captions come from refresh.
    m_localShell = new QPushButton(TermSymbolIcons::icon("terminal.fill"), QString(), this);
    m_localShell->setProperty(TermTheme::kRoleProperty, "primary");
    m_palette =
        new QPushButton(TermSymbolIcons::icon("bolt.horizontal.circle.fill"), QString(), this);
    actions->addWidget(m_localShell, 1);
    actions->addWidget(m_palette, 1);
    root->addLayout(actions);
    // Opens the tab on the model first, then brings the studio forward.
    connect(m_localShell, &QPushButton::clicked, this, [this] {
        m_model->openLocalShellTab();
        m_onOpenStudio();
    });
    // Here the studio is opened before the model is asked to present quick connect.
    connect(m_palette, &QPushButton::clicked, this, [this] {
        m_onOpenStudio();
        m_model->setQuickConnectPresented(true);
    });

    auto* divider = new QFrame(this);
    TermTheme::setRole(divider, "divider");
    root->addWidget(divider);

    // Hosts.
    auto* hostsHeader = new QHBoxLayout();
    m_hostsHeader = label("muted", this);
    m_hostsHeader->setFont(TermTheme::monospaceFont(10));
    m_hostCount = label("muted", this);
    m_hostCount->setFont(TermTheme::monospaceFont(10));
    hostsHeader->addWidget(m_hostsHeader, 1);
    hostsHeader->addWidget(m_hostCount);
    root->addLayout(hostsHeader);
    m_emptyHosts = label("secondary", this);
    m_emptyHosts->setWordWrap(true);
    root->addWidget(m_emptyHosts);
    // Caps the host list at kHostListMaxHeight pixels; setWidgetResizable lets the content widget
    // take the viewport's width, and with the horizontal bar off, rows don't scroll sideways.
    m_hostScroll = new QScrollArea(this);
    m_hostScroll->setFrameShape(QFrame::NoFrame);
    m_hostScroll->setWidgetResizable(true);
    m_hostScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hostScroll->setMaximumHeight(kHostListMaxHeight);
    // rebuildHosts parents its rows to this content widget, the one m_hostList lays out.
    auto* hostContent = new QWidget(m_hostScroll);
    m_hostList = new QVBoxLayout(hostContent);
    m_hostList->setContentsMargins(0, 0, 0, 0);
    m_hostList->setSpacing(TermTheme::kSpacingSmall);
    m_hostScroll->setWidget(hostContent);
    root->addWidget(m_hostScroll);

    // Tunnels, only with at least one saved.
    m_tunnelsBlock = new QWidget(this);
    // The header shares the layout with the rows, so rows are appended below it and hiding
    // m_tunnelsBlock hides header and rows together.
    m_tunnelList = new QVBoxLayout(m_tunnelsBlock);
    m_tunnelList->setContentsMargins(0, 0, 0, 0);
    m_tunnelList->setSpacing(TermTheme::kSpacingSmall);
    m_tunnelsHeader = label("muted", m_tunnelsBlock);
    m_tunnelsHeader->setFont(TermTheme::monospaceFont(10, QFont::Bold));
    m_tunnelList->addWidget(m_tunnelsHeader);
    root->addWidget(m_tunnelsBlock);

    // Footer.
    auto* footer = new QHBoxLayout();
    m_openStudio = new QPushButton(TermSymbolIcons::icon("macwindow"), QString(), this);
    m_quit = new QPushButton(this);
    m_quit->setFlat(true);
    // Quit reads as flat text in the secondary text colour, read once when the button is built.
    m_quit->setStyleSheet(QStringLiteral("color: %1;").arg(TermTheme::css(Role::secondaryText)));
    footer->addWidget(m_openStudio);
    footer->addStretch(1);
    footer->addWidget(m_quit);
    root->addLayout(footer);
    connect(m_openStudio, &QPushButton::clicked, this, [this] { m_onOpenStudio(); });
    // onQuit is public and may be cleared; an empty function makes the button do nothing.
    connect(m_quit, &QPushButton::clicked, this, [this] {
        if (onQuit) {
            onQuit();
        }
    });

    using Field = TermStudioViewModel::Field;
    // Only changes that alter counts, rows or language trigger refresh; other fields are ignored
    // so unrelated updates don't rebuild rows. The id is kept because the callback captures this
    // and must be removed in the destructor.
    m_observer = m_model->addObserver([this](Field field) {
        switch (field) {
        case Field::hosts:
        case Field::tunnels:
        case Field::tunnelStatuses:
        case Field::tabs:
        case Field::language:
            refresh();
            break;
        default:
            break;
        }
    });
    // First fill, so the panel is complete before it is ever shown.
    refresh();
}

MenuBarTermPopoverView::~MenuBarTermPopoverView() {
    // Removes the observer whose lambda captures this, so the model can't call into a destroyed
    // view.
    m_model->removeObserver(m_observer);
}

// Picks the English or Turkish string by the model's current language; no third variant is passed.
QString MenuBarTermPopoverView::text(const char* english, const char* turkish) const {
    return qs(vornkit::vornText(english, turkish, std::nullopt, m_model->language()));
}

// %1 is the running session count, %2 the active tunnel count, %3 the word; with 2 sessions and 1
// tunnel in English it reads "2 PTY · 1 Tunnels".
void MenuBarTermPopoverView::refresh() {
    m_status->setText(QStringLiteral("%1 PTY · %2 %3")
                          .arg(m_model->runningSessionCount())
                          .arg(m_model->activeTunnelCount())
                          .arg(text("Tunnels", "Tünel")));
    m_localShell->setText(text("Local Shell", "Yerel Kabuk"));
    m_palette->setText(text("Palette", "Palet"));
    m_hostsHeader->setText(text("SAVED SSH HOSTS", "KAYITLI SSH SUNUCULARI"));
    // Counts every saved host, not only the listed ones: with 9 hosts it shows 9 while
    // kMaxHostRows limits the list to 6 rows.
    m_hostCount->setText(QString::number(m_model->hosts().size()));
    m_emptyHosts->setText(text("No SSH hosts yet. Import ~/.ssh/config in Studio.",
                               "Henüz sunucu yok. Stüdyodan ~/.ssh/config aktarabilirsiniz."));
    m_tunnelsHeader->setText(text("PORT TUNNELS", "PORT TÜNELLERİ"));
    m_openStudio->setText(text("Open Studio", "Stüdyoyu Aç"));
    m_quit->setText(text("Quit", "Çıkış"));
    rebuildHosts();
    rebuildTunnels();
    // Resizes to the new content only while shown; a hidden popover keeps its size.
    if (isVisible()) {
        adjustSize();
    }
}

// Replaces every host row with up to kMaxHostRows new ones in the model's order; the empty-hosts
// label and the scroll area are shown one at a time, never both.
void MenuBarTermPopoverView::rebuildHosts() {
    clearRows(m_hostRows);
    const auto& hosts = m_model->hosts();
    m_emptyHosts->setVisible(hosts.empty());
    m_hostScroll->setVisible(!hosts.empty());
    const std::size_t shown = std::min(hosts.size(), kMaxHostRows);
    for (std::size_t i = 0; i < shown; ++i) {
        // Copied, so the click lambdas below capture their own profile and stay valid after the
        // model's list is replaced.
        const SSHHostProfile host = hosts[i];
        auto* row = new QWidget(m_hostList->parentWidget());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        // The dot's colour is the host's colour tag turned into an RGB number by hexValue.
        layout->addWidget(new Dot(QColor::fromRgb(hexValue(host.colorTag)), row));
        auto* names = new QVBoxLayout();
        names->setSpacing(0);
        auto* name = label("title", row);
        name->setText(qs(host.name));
        name->setFont(TermTheme::font(12, QFont::DemiBold));
        auto* destination = label("secondary", row);
        destination->setText(qs(host.displayDestination()));
        destination->setFont(TermTheme::monospaceFont(10));
        names->addWidget(name);
        names->addWidget(destination);
        layout->addLayout(names, 1);
        auto* sftp = iconButton("arrow.left.arrow.right.circle", QStyle::SP_DriveNetIcon, row);
        sftp->setObjectName(QStringLiteral("sftp"));
        sftp->setToolTip(text("SFTP in VornFerry", "VornFerry SFTP"));
        auto* connectButton = iconButton("play.fill", QStyle::SP_MediaPlay, row);
        connectButton->setObjectName(QStringLiteral("connect"));
        layout->addWidget(sftp);
        layout->addWidget(connectButton);
        // SFTP passes the host's URL and name to the model without opening the studio, unlike the
        // connect button.
        connect(sftp, &QToolButton::clicked, this,
                [this, host] { m_model->openSFTPURLInVornFerry(host.sftpURLString(), host.name); });
        connect(connectButton, &QToolButton::clicked, this, [this, host] {
            // Connects with no override, then opens the studio.
            m_model->connectHost(host, std::nullopt);
            m_onOpenStudio();
        });
        m_hostList->addWidget(row);
        m_hostRows.push_back(row);
    }
}

// Same rebuild as for hosts, capped at kMaxTunnelRows; with no saved tunnels the whole block,
// header included, is hidden.
void MenuBarTermPopoverView::rebuildTunnels() {
    clearRows(m_tunnelRows);
    const auto& tunnels = m_model->tunnels();
    m_tunnelsBlock->setVisible(!tunnels.empty());
    const std::size_t shown = std::min(tunnels.size(), kMaxTunnelRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const SSHTunnelRule rule = tunnels[i];
        // Read once per rebuild; refresh runs again on tunnelStatuses changes, so dot, caption and
        // colour follow the model.
        const bool running = m_model->status(rule).isRunning();
        auto* row = new QWidget(m_tunnelsBlock);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // Success-coloured dot while running, muted otherwise.
        layout->addWidget(new Dot(TermTheme::color(running ? Role::success : Role::muted), row));
        auto* name = label(nullptr, row);
        name->setText(qs(rule.name));
        name->setFont(TermTheme::font(12, QFont::Medium));
        layout->addWidget(name, 1);
        auto* toggle =
            new QPushButton(running ? text("Stop", "Durdur") : text("Start", "Başlat"), row);
        toggle->setObjectName(QStringLiteral("toggle"));
        toggle->setStyleSheet(QStringLiteral("color: %1;")
                                  .arg(TermTheme::css(running ? Role::danger : Role::success)));
        layout->addWidget(toggle);
        // The rule is captured by value, so the lambda keeps its own copy after the tunnel list
        // changes.
        connect(toggle, &QPushButton::clicked, this, [this, rule] { m_model->toggleTunnel(rule); });
        m_tunnelList->addWidget(row);
        m_tunnelRows.push_back(row);
    }
}

void MenuBarTermPopoverView::hideEvent(QHideEvent* event) {
    // The base handler runs first, so the frame has finished hiding before the owner hears of it.
    QFrame::hideEvent(event);
    if (onHidden) {
        onHidden();
    }
}

} // namespace vornterm

// The studio's sidebar.
#include "app/ui/sidebar/TermSidebarView.h"

#include "app/ui/TermStudioControls.h"
#include "app/ui/TermSymbolIcons.h"
#include "app/ui/sidebar/TermLogViewer.h"
#include "app/ui/sidebar/TermSidebarCards.h"
#include "app/ui/sidebar/TermSidebarWidgets.h"
#include "app/ui/theme/TermTheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

namespace {

// Fixed pixel width of the snippet group picker; the "New Snippet" button beside it takes the rest
// of the row through its stretch factor of 1.
constexpr int kGroupPickerWidth = 105;

// A one-pixel rule whose look comes from the theme's "divider" role; it goes under the section bar
// and between each page's button row and its list.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty(TermTheme::kRoleProperty, QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}

// Makes an empty page and returns its column through the reference so the caller can fill it.
// Margins are kSpacing on the left, top and right but zero at the bottom, so the page's list runs
// to the sidebar's bottom edge.
QWidget* page(QWidget* parent, QVBoxLayout*& column) {
    auto* widget = new QWidget(parent);
    column = new QVBoxLayout(widget);
    column->setContentsMargins(TermTheme::kSpacing, TermTheme::kSpacing, TermTheme::kSpacing, 0);
    column->setSpacing(TermTheme::kSpacing);
    return widget;
}

// The plus-icon button that opens a new-entry editor on the hosts, tunnels and snippets pages; it
// is built without text, which retranslate sets.
QPushButton* primaryButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setProperty(TermTheme::kRoleProperty, QStringLiteral("primary"));
    button->setIcon(TermSymbolIcons::icon("plus"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The symbol for each section's tab icon. The final return is reached only for a value outside the
// four listed sections, and then falls back to the hosts symbol.
constexpr std::string_view sectionSymbol(TermSidebarSection section) {
    switch (section) {
    case TermSidebarSection::hosts:
        return "server.rack";
    case TermSidebarSection::tunnels:
        return "point.3.connected.trianglepath.dotted";
    case TermSidebarSection::snippets:
        return "text.badge.star";
    case TermSidebarSection::versionAndLogs:
        return "doc.text.magnifyingglass";
    }
    return "server.rack";
}

} // namespace

TermSidebarView::TermSidebarView(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(TermTheme::kSidebarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSectionBar());
    column->addWidget(divider(this));
    // refreshSection picks the page by the section's position in kAllSidebarSections, so pages
    // must be added in that same order: hosts, tunnels, snippets, then the log viewer.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildHostsPage());
    m_pages->addWidget(buildTunnelsPage());
    m_pages->addWidget(buildSnippetsPage());
    // The aliasing shared_ptr shares ownership of the model while pointing at its logger, so the
    // logger outlives neither the model nor the viewer's hold on it. The callback lets the viewer
    // word its labels through the same language choice as the sidebar.
    m_logViewer = new TermLogViewer(
        std::shared_ptr<vornkit::VornAppLogger>(m_model, &m_model->logger()),
        [this](const char* en, const char* tr) { return text(en, tr); }, m_pages);
    m_pages->addWidget(m_logViewer);
    column->addWidget(m_pages, 1);

    // Observers are added only after every widget exists, because their callbacks touch those
    // widgets; the destructor removes both.
    m_modelObserver =
        m_model->addObserver([this](TermStudioViewModel::Field field) { onModelChanged(field); });
    // A host query change updates the filter field only when its text differs, which it does not
    // when the change came from typing there. QLineEdit::setText resets the cursor, selection and
    // undo history, so it must not run mid-typing. Any other search field (snippet query or group)
    // refreshes the snippet list.
    m_searchObserver = m_search.addObserver([this](TermSidebarSearchState::Field field) {
        if (field == TermSidebarSearchState::Field::hostQuery) {
            if (m_hostFilter->text() != QString::fromStdString(m_search.hostQuery())) {
                m_hostFilter->setText(QString::fromStdString(m_search.hostQuery()));
            }
            refreshHosts();
        } else {
            refreshSnippets();
        }
    });
    // Fills every page once from the current model state; retranslate runs last, after the lists
    // have their counts, and words all texts.
    refreshSection();
    refreshHosts();
    refreshTunnels();
    refreshSnippetGroups();
    refreshSnippets();
    retranslate();
}

// Unregisters both callbacks so neither the model nor the search state calls into a destroyed
// view.
TermSidebarView::~TermSidebarView() {
    m_model->removeObserver(m_modelObserver);
    m_search.removeObserver(m_searchObserver);
}

QString TermSidebarView::text(const char* english, const char* turkish) const {
    return sidebarText(*m_model, english, turkish);
}

QWidget* TermSidebarView::buildSectionBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(4);
    // One checkable tab per section, stored at the same index as in kAllSidebarSections. A click
    // only sets the model's selected section; the checked state and page follow when the model
    // reports the change to onModelChanged.
    for (std::size_t i = 0; i < kAllSidebarSections.size(); ++i) {
        const TermSidebarSection section = kAllSidebarSections[i];
        auto* button = new QToolButton(bar);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setProperty(TermTheme::kRoleProperty, QStringLiteral("section"));
        button->setIcon(TermSymbolIcons::icon(sectionSymbol(section)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setFont(TermTheme::font(11, QFont::DemiBold));
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(
            QString::fromLatin1(rawValue(section).data(), qsizetype(rawValue(section).size())));
        connect(button, &QToolButton::clicked, this,
                [this, section] { m_model->setSelectedSidebarSection(section); });
        row->addWidget(button);
        m_sectionButtons[i] = button;
    }
    // The count of active tunnels, drawn on the tunnels tab's corner.
    m_tunnelBadge = new QLabel(m_sectionButtons[1]);
    // The badge is a child of the tab button, so refreshTunnelBadge positions it in that button's
    // coordinates. It stays hidden until at least one tunnel is active.
    m_tunnelBadge->setProperty(TermTheme::kRoleProperty, QStringLiteral("countBadge"));
    m_tunnelBadge->setFont(TermTheme::font(9, QFont::Bold));
    m_tunnelBadge->setAlignment(Qt::AlignCenter);
    m_tunnelBadge->hide();
    return bar;
}

// A centered icon, title and body placed after a leading stretch. Callers add the trailing stretch
// themselves, so the hosts page can put its import button below the body first. Title and body are
// returned through the references for retranslate to word. The icon label stays blank when the
// symbol yields no icon.
QWidget* TermSidebarView::buildEmptyState(std::string_view symbol, QLabel*& title, QLabel*& body) {
    auto* empty = new QWidget(this);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    const QIcon symbolIcon = TermSymbolIcons::icon(symbol);
    if (!symbolIcon.isNull()) {
        icon->setPixmap(symbolIcon.pixmap(36, 36));
    }
    column->addWidget(icon);
    title = new QLabel(empty);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(TermTheme::font(14, QFont::DemiBold));
    title->setProperty(TermTheme::kRoleProperty, QStringLiteral("title"));
    column->addWidget(title);
    body = new QLabel(empty);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setProperty(TermTheme::kRoleProperty, QStringLiteral("secondary"));
    column->addWidget(body);
    return empty;
}

QWidget* TermSidebarView::buildHostsPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(this, column);
    // Typing writes the query into the search state, and that state's observer then refreshes the
    // host list.
    m_hostFilter = new TermSearchField(widget);
    connect(m_hostFilter, &QLineEdit::textChanged, this,
            [this](const QString& value) { m_search.setHostQuery(value.toStdString()); });
    column->addWidget(m_hostFilter);

    auto* buttons = new QHBoxLayout();
    m_newHost = primaryButton(widget);
    m_import =
        TermStudioControls::symbolButton("square.and.arrow.down", QStringLiteral("⇩"), {}, widget);
    m_export =
        TermStudioControls::symbolButton("square.and.arrow.up", QStringLiteral("⇧"), {}, widget);
    buttons->addWidget(m_newHost, 1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_export);
    column->addLayout(buttons);
    connect(m_newHost, &QPushButton::clicked, this,
            [this] { m_model->setHostEditorPresented(true, std::nullopt); });
    connect(m_import, &QToolButton::clicked, this, [this] { m_model->importSSHConfigFromDisk(); });
    connect(m_export, &QToolButton::clicked, this,
            [this] { m_model->copyExportedSSHConfigToClipboard(); });
    column->addWidget(divider(widget));

    m_hostStack = new QStackedWidget(widget);
    // Rows are positions in m_listedHosts, which holds indices into the model's hosts. For
    // example, with hosts [a, b, c] and a filter matching only c, m_listedHosts is [2] and row 0
    // binds hosts()[2]. m_listedHosts must be updated before setCount, as refreshHosts does.
    m_hostList = new TermVirtualCardList(
        [this](QWidget* parent) -> QWidget* { return new TermHostCard(m_model, parent); },
        [this](QWidget* card, std::size_t row) {
            static_cast<TermHostCard*>(card)->bind(m_model->hosts()[m_listedHosts[row]]);
        },
        m_hostStack);
    m_hostEmpty = buildEmptyState("server.rack", m_hostEmptyTitle, m_hostEmptyText);
    m_emptyImport = new QPushButton(m_hostEmpty);
    m_emptyImport->setIcon(TermSymbolIcons::icon("arrow.down.doc"));
    connect(m_emptyImport, &QPushButton::clicked, this,
            [this] { m_model->importSSHConfigFromDisk(); });
    // The cast holds because buildEmptyState always gives its widget a QVBoxLayout.
    auto* emptyLayout = static_cast<QVBoxLayout*>(m_hostEmpty->layout());
    emptyLayout->addWidget(m_emptyImport, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    // Page 0 of the stack is the list and page 1 the empty state; refreshHosts switches between
    // them by widget.
    m_hostStack->addWidget(m_hostList);
    m_hostStack->addWidget(m_hostEmpty);
    column->addWidget(m_hostStack, 1);
    return widget;
}

QWidget* TermSidebarView::buildTunnelsPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(this, column);
    auto* buttons = new QHBoxLayout();
    m_newTunnel = primaryButton(widget);
    m_stopAll =
        TermStudioControls::symbolButton("stop.circle.fill", QStringLiteral("■"), {}, widget);
    m_stopAll->setProperty(TermTheme::kRoleProperty, QStringLiteral("danger"));
    buttons->addWidget(m_newTunnel, 1);
    buttons->addWidget(m_stopAll);
    column->addLayout(buttons);
    connect(m_newTunnel, &QPushButton::clicked, this,
            [this] { m_model->setTunnelEditorPresented(true, std::nullopt); });
    // Stops every tunnel through the supervisor. The button is only visible while
    // refreshTunnelBadge counts at least one active tunnel.
    connect(m_stopAll, &QToolButton::clicked, this,
            [this] { m_model->tunnelSupervisor().stopAll(); });
    column->addWidget(divider(widget));

    m_tunnelStack = new QStackedWidget(widget);
    m_tunnelList = new TermVirtualCardList(
        [this](QWidget* parent) -> QWidget* { return new TermTunnelCard(m_model, parent); },
        [this](QWidget* card, std::size_t row) {
            // Tunnels are not filtered, so a row is the model's own tunnel index.
            static_cast<TermTunnelCard*>(card)->bind(m_model->tunnels()[row]);
        },
        m_tunnelStack);
    m_tunnelEmpty = buildEmptyState("point.3.connected.trianglepath.dotted", m_tunnelEmptyTitle,
                                    m_tunnelEmptyText);
    static_cast<QVBoxLayout*>(m_tunnelEmpty->layout())->addStretch(1);
    m_tunnelStack->addWidget(m_tunnelList);
    m_tunnelStack->addWidget(m_tunnelEmpty);
    column->addWidget(m_tunnelStack, 1);
    return widget;
}

// Unlike the other pages, the snippet list has no empty-state page; it sits directly in the
// column.
QWidget* TermSidebarView::buildSnippetsPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(this, column);
    m_snippetFilter = new TermSearchField(widget);
    connect(m_snippetFilter, &QLineEdit::textChanged, this,
            [this](const QString& value) { m_search.setSnippetQuery(value.toStdString()); });
    column->addWidget(m_snippetFilter);
    auto* buttons = new QHBoxLayout();
    m_newSnippet = primaryButton(widget);
    m_groupPicker = new QComboBox(widget);
    m_groupPicker->setFixedWidth(kGroupPickerWidth);
    buttons->addWidget(m_newSnippet, 1);
    buttons->addWidget(m_groupPicker);
    column->addLayout(buttons);
    connect(m_newSnippet, &QPushButton::clicked, this,
            [this] { m_model->setSnippetEditorPresented(true, std::nullopt); });
    // activated fires only on a user's choice, not on the picker's own rebuilding. The item data
    // holds the raw group value, so the search state stores "All" rather than its translated
    // label.
    connect(m_groupPicker, &QComboBox::activated, this, [this](int index) {
        m_search.setSelectedSnippetGroup(m_groupPicker->itemData(index).toString().toStdString());
    });
    column->addWidget(divider(widget));
    m_snippetList = new TermVirtualCardList(
        [this](QWidget* parent) -> QWidget* { return new TermSnippetCard(m_model, parent); },
        [this](QWidget* card, std::size_t row) {
            static_cast<TermSnippetCard*>(card)->bind(m_model->snippets()[m_listedSnippets[row]]);
        },
        widget);
    column->addWidget(m_snippetList, 1);
    return widget;
}

void TermSidebarView::retranslate() {
    // The titles must stay in kAllSidebarSections order because they are applied to
    // m_sectionButtons by index.
    const std::array<std::pair<const char*, const char*>, 4> titles = {{
        {"Hosts", "Sunucular"},
        {"Tunnels", "Tüneller"},
        {"Snippets", "Kısayollar"},
        {"Logs", "Log"},
    }};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        m_sectionButtons[i]->setText(text(titles[i].first, titles[i].second));
    }
    m_hostFilter->setPlaceholderText(
        text("Filter hosts, tags, groups...", "Sunucu, etiket, grup ara..."));
    m_newHost->setText(text("New Host", "Yeni Sunucu"));
    m_import->setToolTip(text("Import ~/.ssh/config", "~/.ssh/config İçe Aktar"));
    m_export->setToolTip(text("Copy exported SSH config", "SSH config dışa aktar (kopyala)"));
    m_hostEmptyTitle->setText(text("No SSH hosts saved yet", "Henüz kayıtlı SSH sunucusu yok"));
    m_hostEmptyText->setText(
        text("Add a host manually or import directly from ~/.ssh/config.",
             "Elle sunucu ekleyin veya ~/.ssh/config dosyasından tek tıkla içe aktarın."));
    m_emptyImport->setText(text("Import ~/.ssh/config", "~/.ssh/config İçe Aktar"));

    m_newTunnel->setText(text("New Tunnel", "Yeni Tünel"));
    m_stopAll->setToolTip(text("Stop All Tunnels", "Tüm Tünelleri Durdur"));
    m_tunnelEmptyTitle->setText(text("No Port Forwarding Tunnels", "Kayıtlı Port Yönlendirme Yok"));
    m_tunnelEmptyText->setText(
        text("Create Local (-L), Remote (-R), or Dynamic SOCKS5 (-D) tunnels backed by an SSH "
             "host.",
             "Bir SSH sunucusu üzerinden Yerel (-L), Uzak (-R) veya Dinamik SOCKS5 (-D) tüneli "
             "oluşturun."));

    m_snippetFilter->setPlaceholderText(
        text("Search command snippets...", "Komut kısayolu ara..."));
    m_newSnippet->setText(text("New Snippet", "Yeni Kısayol"));
    // The picker is rebuilt to reword its "All" label. Every list is then rebound so the visible
    // cards reword their own texts through bindEntry.
    refreshSnippetGroups();
    m_logViewer->retranslate();
    m_hostList->rebind();
    m_tunnelList->rebind();
    m_snippetList->rebind();
}

// Maps each model change to the smallest refresh that covers it; fields not listed here leave the
// sidebar untouched.
void TermSidebarView::onModelChanged(TermStudioViewModel::Field field) {
    using Field = TermStudioViewModel::Field;
    switch (field) {
    case Field::hosts:
        refreshHosts();
        // Tunnel cards name their hosts, and "New Tunnel" needs one.
        refreshTunnels();
        break;
    case Field::tunnels:
    case Field::tunnelStatuses:
        refreshTunnels();
        break;
    case Field::snippets:
        refreshSnippetGroups();
        refreshSnippets();
        break;
    case Field::isBroadcastEnabled:
        // Only the visible snippet cards are rebound; the filtered list and its count stay as they
        // are.
        m_snippetList->rebind();
        break;
    case Field::selectedSidebarSection:
        refreshSection();
        break;
    case Field::language:
        retranslate();
        break;
    default:
        break;
    }
}

// Checks the selected tab, unchecks the rest, and shows the page at the same index.
void TermSidebarView::refreshSection() {
    const TermSidebarSection selected = m_model->selectedSidebarSection();
    for (std::size_t i = 0; i < kAllSidebarSections.size(); ++i) {
        m_sectionButtons[i]->setChecked(kAllSidebarSections[i] == selected);
        if (kAllSidebarSections[i] == selected) {
            m_pages->setCurrentIndex(int(i));
        }
    }
}

// The index is updated from the model's hosts before filtering. The empty page shows whenever the
// filtered list is empty, including when hosts exist but none match the query.
void TermSidebarView::refreshHosts() {
    m_hostIndex.update(m_model->hosts());
    m_listedHosts = m_hostIndex.filter(m_search.hostQuery());
    m_hostList->setCount(m_listedHosts.size());
    m_hostStack->setCurrentWidget(m_listedHosts.empty() ? m_hostEmpty
                                                        : static_cast<QWidget*>(m_hostList));
}

void TermSidebarView::refreshTunnels() {
    // A tunnel needs a host, so "New Tunnel" is disabled while no hosts are saved.
    m_newTunnel->setEnabled(!m_model->hosts().empty());
    m_tunnelList->setCount(m_model->tunnels().size());
    m_tunnelStack->setCurrentWidget(
        m_model->tunnels().empty() ? m_tunnelEmpty : static_cast<QWidget*>(m_tunnelList));
    refreshTunnelBadge();
}

// Shows the stop-all button and the badge only for one or more active tunnels. The badge is at
// least 14 px tall and at least as wide as tall, and sits 2 px in from the tab's top right. For
// example, a tab 80 px wide and a badge 14 px wide put the badge at x = 64.
void TermSidebarView::refreshTunnelBadge() {
    const std::size_t active = m_model->activeTunnelCount();
    m_stopAll->setVisible(active >= 1);
    m_tunnelBadge->setVisible(active >= 1);
    if (active >= 1) {
        m_tunnelBadge->setText(QString::number(active));
        m_tunnelBadge->adjustSize();
        const int size = std::max(m_tunnelBadge->height(), 14);
        m_tunnelBadge->setFixedHeight(size);
        m_tunnelBadge->setMinimumWidth(size);
        QToolButton* tab = m_sectionButtons[1];
        m_tunnelBadge->move(tab->width() - m_tunnelBadge->width() - 2, 2);
        m_tunnelBadge->raise();
    }
}

// Signals are blocked while the picker is cleared, refilled and reselected, so none of these steps
// reaches a connected handler. The search state's group is matched against raw values. If that
// group is no longer offered, the picker shows index 0, the first choice.
void TermSidebarView::refreshSnippetGroups() {
    const std::vector<std::string> groups = snippetGroupChoices(m_model->snippets());
    m_groupPicker->blockSignals(true);
    m_groupPicker->clear();
    int selected = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const QString value = QString::fromStdString(groups[i]);
        // The "All" choice is the literal "All"; only its label is translated.
        const QString shown = i == 0 ? text("All", "Tümü") : value;
        m_groupPicker->addItem(TermElidedLabel::singleLine(shown), value);
        if (groups[i] == m_search.selectedSnippetGroup()) {
            selected = int(i);
        }
    }
    m_groupPicker->setCurrentIndex(selected);
    m_groupPicker->blockSignals(false);
}

// Filters by both the selected group and the query. The result holds indices into the model's
// snippets, which the card binder reads by row.
void TermSidebarView::refreshSnippets() {
    m_listedSnippets = filteredSnippetIndices(m_model->snippets(), m_search.selectedSnippetGroup(),
                                              m_search.snippetQuery());
    m_snippetList->setCount(m_listedSnippets.size());
}

void TermSidebarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The badge's place depends on the tab's width, which changes with the layout, so it is placed
    // again after each resize.
    refreshTunnelBadge();
}

void TermSidebarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Tab widths are only final once the sidebar is shown, so the badge is placed again here.
    refreshTunnelBadge();
}

// Returns nullptr for a section not in kAllSidebarSections.
QToolButton* TermSidebarView::sectionButton(TermSidebarSection section) const {
    for (std::size_t i = 0; i < kAllSidebarSections.size(); ++i) {
        if (kAllSidebarSections[i] == section) {
            return m_sectionButtons[i];
        }
    }
    return nullptr;
}

QWidget* TermSidebarView::currentSectionPage() const {
    return m_pages->currentWidget();
}

template <class Card>
static std::vector<Card*> cardsOf(const TermVirtualCardList* list) {
    std::vector<Card*> cards;
    for (const auto& [row, widget] : list->visibleCards()) {
        cards.push_back(static_cast<Card*>(widget));
    }
    return cards;
}

std::vector<TermHostCard*> TermSidebarView::hostCards() const {
    return cardsOf<TermHostCard>(m_hostList);
}
std::vector<TermTunnelCard*> TermSidebarView::tunnelCards() const {
    return cardsOf<TermTunnelCard>(m_tunnelList);
}
std::vector<TermSnippetCard*> TermSidebarView::snippetCards() const {
    return cardsOf<TermSnippetCard>(m_snippetList);
}

} // namespace vornterm

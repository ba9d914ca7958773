// The sidebar's cards.
#include "app/ui/sidebar/TermSidebarCards.h"

#include "app/studio/TermSidebarSearchState.h"
#include "app/ui/TermStudioControls.h"
#include "app/ui/TermSymbolIcons.h"
#include "app/ui/sidebar/TermSidebarWidgets.h"
#include "app/ui/theme/TermTheme.h"
#include "core/library/SnippetTemplateEngine.h"
#include "core/ssh/SSHHostColorTag.h"
#include "kit/text/VornText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

namespace {

using Role = TermTheme::Role;
// A host card shows at most two tag badges, plus a jump badge in front when a proxy jump is set. A
// snippet card shows at most four variable badges.
constexpr int kMaxTagBadges = 2;
constexpr std::size_t kMaxVariableBadges = 4;
constexpr int kBadgeRowHeight = 18;
constexpr int kBadgeMaxWidth = 120;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

TermElidedLabel* elided(const char* role, const QFont& font, QWidget* parent) {
    auto* label = new TermElidedLabel(parent);
    label->setProperty(TermTheme::kRoleProperty, QString::fromLatin1(role));
    label->setFont(font);
    return label;
}

// Badges use plain text, so markup in a tag or group name is shown literally.
QLabel* badge(const char* role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(TermTheme::kRoleProperty, QString::fromLatin1(role));
    label->setFont(TermTheme::font(10, QFont::DemiBold));
    label->setMaximumWidth(kBadgeMaxWidth);
    return label;
}

// The text is cut to 256 characters, flattened to one line, then elided to the badge's maximum
// width less 12 pixels. The tooltip keeps up to 256 characters, with an ellipsis added when the
// text was longer. `TermBadgeRow::texts` reads these tooltips back.
void setBadgeText(QLabel* label, const QString& text) {
    const QString line = TermElidedLabel::singleLine(text.left(256));
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, kBadgeMaxWidth - 12));
    label->setToolTip(text.size() > 256 ? text.left(256) + QStringLiteral("…") : text);
}

// `Qt::TabFocus` lets the keyboard reach the button without a mouse click taking focus.
QPushButton* labelledButton(std::string_view symbol, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(TermSymbolIcons::icon(symbol));
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* iconButton(std::string_view symbol, const QString& fallback, QWidget* parent) {
    QToolButton* button = TermStudioControls::symbolButton(symbol, fallback, {}, parent);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Stopped, and any kind not listed here, is shown muted.
QColor statusColor(const SSHTunnelStatus& status) {
    switch (status.kind()) {
    case SSHTunnelStatus::Kind::active:
        return TermTheme::color(Role::success);
    case SSHTunnelStatus::Kind::error:
        return TermTheme::color(Role::danger);
    case SSHTunnelStatus::Kind::stopped:
        return TermTheme::color(Role::muted);
    case SSHTunnelStatus::Kind::connecting:
        return TermTheme::color(Role::warning);
    }
    return TermTheme::color(Role::muted);
}

// These roles must stay in step with `statusColor`: active is success, error is danger, connecting
// is warning, and the rest are muted.
const char* statusRole(const SSHTunnelStatus& status) {
    switch (status.kind()) {
    case SSHTunnelStatus::Kind::active:
        return "success";
    case SSHTunnelStatus::Kind::error:
        return "danger";
    case SSHTunnelStatus::Kind::connecting:
        return "warning";
    case SSHTunnelStatus::Kind::stopped:
        break;
    }
    return "muted";
}

// The active text, with its PID, is the same in both languages; the other states are translated.
QString statusLabel(const TermStudioViewModel& model, const SSHTunnelStatus& status) {
    switch (status.kind()) {
    case SSHTunnelStatus::Kind::active:
        return QStringLiteral("ACTIVE · PID %1").arg(status.pid());
    case SSHTunnelStatus::Kind::error:
        return sidebarText(model, "Error", "Hata");
    case SSHTunnelStatus::Kind::stopped:
        return sidebarText(model, "Stopped", "Durdu");
    case SSHTunnelStatus::Kind::connecting:
        return sidebarText(model, "Connecting...", "Bağlanıyor...");
    }
    return {};
}

QString kindBadge(SSHTunnelKind kind) {
    switch (kind) {
    case SSHTunnelKind::local:
        return QStringLiteral("LOCAL");
    case SSHTunnelKind::remote:
        return QStringLiteral("REMOTE");
    case SSHTunnelKind::dynamicSOCKS5:
        return QStringLiteral("SOCKS5");
    }
    return {};
}

TermElidedLabel* titleLabel(QWidget* parent) {
    return elided("title", TermTheme::font(13, QFont::DemiBold), parent);
}

// The title label elides its full text, while its tooltip keeps up to 512 characters.
void setTitle(TermElidedLabel* label, const std::string& text) {
    label->setFullText(qs(text));
    label->setToolTip(qs(text).left(512));
}

} // namespace

// `sidebarText` picks the English or Turkish text by the model's language; the third argument
// passed to `vornText` is always `nullopt`.
QString sidebarText(const TermStudioViewModel& model, const char* english, const char* turkish) {
    return QString::fromStdString(
        vornkit::vornText(english, turkish, std::nullopt, model.language()));
}

// A row of badges under a card's title, kept as the card is rebound: a badge is made when first
// needed and hidden while not.
class TermBadgeRow : public QWidget {
public:
    // The row has a fixed height. It starts with only a stretch, and badges are inserted in front
    // of it so they stay left-aligned.
    TermBadgeRow(const char* role, QWidget* parent)
        : QWidget(parent)
        , m_role(role) {
        setFixedHeight(kBadgeRowHeight);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(4);
        m_layout->addStretch(1);
    }

    // Shows one badge for each text and hides the rest; returns the badges shown.
    std::vector<QLabel*> setTexts(const std::vector<QString>& texts) {
        // The row only grows. For example, binding three texts and then one keeps all three labels
        // and hides two of them.
        while (m_badges.size() < texts.size()) {
            QLabel* label = badge(m_role, this);
            m_layout->insertWidget(int(m_badges.size()), label);
            m_badges.push_back(label);
        }
        for (std::size_t i = 0; i < m_badges.size(); ++i) {
            m_badges[i]->setVisible(i < texts.size());
            if (i < texts.size()) {
                setBadgeText(m_badges[i], texts[i]);
            }
        }
        // This returns the first `texts.size()` labels, in the same order as `texts`.
        return {m_badges.begin(), m_badges.begin() + std::ptrdiff_t(texts.size())};
    }

    // The full texts of the badges shown.
    std::vector<QString> texts() const {
        // `isHidden` checks only the label's own flag, so this works even while the card itself is
        // not on screen.
        std::vector<QString> shown;
        for (QLabel* label : m_badges) {
            if (!label->isHidden()) {
                shown.push_back(label->toolTip());
            }
        }
        return shown;
    }

private:
    const char* m_role;
    QHBoxLayout* m_layout = nullptr;
    std::vector<QLabel*> m_badges;
};

// ---- What every card shares ---------------------------------------------------------------------

template <class Entry>
TermSidebarCard<Entry>::TermSidebarCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QFrame(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("sidebarCard"));
    setProperty(TermTheme::kRoleProperty, QStringLiteral("card"));
    setFocusPolicy(Qt::NoFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(TermTheme::kCardPadding, TermTheme::kCardPadding,
                                 TermTheme::kCardPadding, TermTheme::kCardPadding);
    m_column->setSpacing(6);
}

// Each subclass constructor must call this before its first bind, because `bindEntry` sets
// tooltips on `m_edit` and `m_delete`. Leading widgets sit on the left, and edit and delete on the
// right. `editor` is called with `(true, entry)` and `remove` with the entry.
template <class Entry>
void TermSidebarCard<Entry>::addActionRow(std::initializer_list<QWidget*> leading, Present editor,
                                          Remove remove) {
    m_edit = iconButton("pencil", QStringLiteral("✎"), this);
    m_delete = iconButton("trash", QStringLiteral("✕"), this);
    m_delete->setProperty(TermTheme::kRoleProperty, QStringLiteral("danger"));
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    for (QWidget* widget : leading) {
        row->addWidget(widget);
    }
    row->addStretch(1);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    m_column->addLayout(row);
    onPress(m_edit,
            [editor](TermStudioViewModel& m, const Entry& entry) { (m.*editor)(true, entry); });
    onPress(m_delete, [remove](TermStudioViewModel& m, const Entry& entry) { (m.*remove)(entry); });
}

template <class Entry>
void TermSidebarCard<Entry>::onPress(QAbstractButton* button, Action action) {
    // The entry is copied into a local before the action runs. The action then works on that copy,
    // even if the model call leads to the card being rebound. Before the first bind, `m_entry` is
    // empty and a click does nothing.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (const std::optional<Entry> entry = m_entry) {
            action(*m_model, *entry);
        }
    });
}

// The entry and both tooltips are refreshed on every bind, which is how a language change reaches
// them.
template <class Entry>
void TermSidebarCard<Entry>::bindEntry(const Entry& entry) {
    const TermStudioViewModel& m = *m_model;
    m_entry = entry;
    m_edit->setToolTip(sidebarText(m, "Edit", "Düzenle"));
    m_delete->setToolTip(sidebarText(m, "Delete", "Sil"));
}

// The template's members are defined in this file, so each entry type used by a card is
// instantiated here explicitly.
template class TermSidebarCard<SSHHostProfile>;
template class TermSidebarCard<SSHTunnelRule>;
template class TermSidebarCard<CommandSnippet>;

// ---- Host card ---------------------------------------------------------------------------------

TermHostCard::TermHostCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSidebarCard(std::move(model), parent) {
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    m_dot = new TermStatusDot(8, this);
    first->addWidget(m_dot, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    m_name = titleLabel(this);
    m_destination = elided("secondary", TermTheme::monospaceFont(11), this);
    names->addWidget(m_name);
    names->addWidget(m_destination);
    first->addLayout(names, 1);
    m_key = new QLabel(this);
    // When the icon cannot be loaded, a text glyph is shown instead.
    const QIcon keyIcon = TermSymbolIcons::icon("key.fill");
    if (keyIcon.isNull()) {
        m_key->setText(QStringLiteral("⚿"));
    } else {
        m_key->setPixmap(keyIcon.pixmap(14, 14));
    }
    m_key->setProperty(TermTheme::kRoleProperty, QStringLiteral("warning"));
    first->addWidget(m_key, 0, Qt::AlignTop);
    m_column->addLayout(first);

    m_badges = new TermBadgeRow("badge", this);
    m_column->addWidget(m_badges);

    m_connect = labelledButton("terminal.fill", this);
    m_split = iconButton("rectangle.split.2x1", QStringLiteral("◫"), this);
    m_sftp = iconButton("arrow.left.arrow.right.circle.fill", QStringLiteral("⇄"), this);
    addActionRow({m_connect, m_split, m_sftp}, &TermStudioViewModel::setHostEditorPresented,
                 &TermStudioViewModel::deleteHost);

    // A plain connect passes no split mode; the split button asks for a horizontal split.
    onPress(m_connect, [](TermStudioViewModel& m, const SSHHostProfile& host) {
        m.connectHost(host, std::nullopt);
    });
    onPress(m_split, [](TermStudioViewModel& m, const SSHHostProfile& host) {
        m.connectHost(host, TerminalSplitMode::horizontal);
    });
    onPress(m_sftp, [](TermStudioViewModel& m, const SSHHostProfile& host) {
        m.openSFTPURLInVornFerry(host.sftpURLString(), host.name);
    });
}

void TermHostCard::bind(const SSHHostProfile& host) {
    const TermStudioViewModel& m = *m_model;
    bindEntry(host);
    // `fromRgb` ignores the alpha byte of the value, so the tag color is always opaque.
    const QColor tagColor = QColor::fromRgb(QRgb(hexValue(host.colorTag)));
    m_dot->setColor(tagColor);
    setTitle(m_name, host.name);
    m_destination->setFullText(qs(host.displayDestination()));
    m_key->setVisible(host.useKeychainSecret);
    m_key->setToolTip(sidebarText(m, "Keychain secret attached", "Keychain gizli anahtarı bağlı"));

    // The jump badge comes first, then the first two tags. For example, jump "bastion" with tags
    // a, b and c gives "Jump: bastion", "#a" and "#b".
    std::vector<QString> texts;
    if (!host.proxyJump.empty()) {
        texts.push_back(QStringLiteral("Jump: ") + qs(host.proxyJump));
    }
    for (std::size_t i = 0; i < host.tags.size() && i < std::size_t(kMaxTagBadges); ++i) {
        texts.push_back(QStringLiteral("#") + qs(host.tags[i]));
    }
    const std::vector<QLabel*> badges = m_badges->setTexts(texts);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        QLabel* label = badges[i];
        // Only the first badge can be the jump badge, and only when a proxy jump is set; it is
        // tinted with the accent color instead of the tag color.
        const bool isJump = i == 0 && !host.proxyJump.empty();
        const QColor tone = isJump ? TermTheme::color(Role::accent) : tagColor;
        // A style sheet costs a restyle of the label: set it only when the tint changes.
        if (label->property("tint").value<QColor>() == tone) {
            continue;
        }
        // On a label with no "tint" property, `value<QColor>()` gives an invalid color, which
        // never equals a valid tone. The first bind of a label therefore always styles it.
        label->setProperty("tint", tone);
        label->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border: 1px solid %3;")
                .arg(TermTheme::css(tone), TermTheme::css(tone, 0.16), TermTheme::css(tone, 0.5)));
    }

    // The button texts are set on every bind, so they follow the current language.
    m_connect->setText(sidebarText(m, "SSH", "Bağlan"));
    m_split->setToolTip(sidebarText(m, "Connect in Split Pane", "Bölünmüş Pencerede Bağlan"));
    m_sftp->setToolTip(sidebarText(m, "Open SFTP in VornFerry", "VornFerry'de SFTP Aç"));
}

std::vector<QString> TermHostCard::badgeTexts() const {
    return m_badges->texts();
}

// ---- Tunnel card -------------------------------------------------------------------------------

TermTunnelCard::TermTunnelCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSidebarCard(std::move(model), parent) {
    // The tunnel card has four rows: dot, name and kind badge; the forwarding spec; the host and
    // status; then the error line.
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    m_dot = new TermStatusDot(8, this);
    first->addWidget(m_dot);
    m_name = titleLabel(this);
    first->addWidget(m_name, 1);
    m_kind = badge("badge", this);
    first->addWidget(m_kind);
    m_column->addLayout(first);
    m_forwarding = elided("secondary", TermTheme::monospaceFont(11), this);
    m_column->addWidget(m_forwarding);
    auto* third = new QHBoxLayout();
    m_via = elided("muted", TermTheme::font(11), this);
    third->addWidget(m_via, 1);
    m_status = new QLabel(this);
    m_status->setFont(TermTheme::monospaceFont(11, QFont::DemiBold));
    third->addWidget(m_status);
    m_column->addLayout(third);
    m_error = elided("danger", TermTheme::font(11), this);
    m_column->addWidget(m_error);

    m_toggle = labelledButton("play.fill", this);
    addActionRow({m_toggle}, &TermStudioViewModel::setTunnelEditorPresented,
                 &TermStudioViewModel::deleteTunnel);
    onPress(m_toggle,
            [](TermStudioViewModel& m, const SSHTunnelRule& rule) { m.toggleTunnel(rule); });
}

void TermTunnelCard::bind(const SSHTunnelRule& rule) {
    const TermStudioViewModel& m = *m_model;
    bindEntry(rule);
    // The status comes from the model for this rule on each bind, so the card reflects it only as
    // of the last bind.
    const SSHTunnelStatus status = m.status(rule);
    const QColor color = statusColor(status);
    m_dot->setColor(color);
    setTitle(m_name, rule.name);
    m_kind->setText(kindBadge(rule.kind));
    m_forwarding->setFullText(qs(rule.displaySpec()));
    m_via->setFullText(QStringLiteral("via ") + qs(tunnelHostName(rule, m.hosts(), m.language())));
    m_status->setText(statusLabel(m, status));
    TermTheme::setRole(m_status, statusRole(status));
    const bool isError = status.kind() == SSHTunnelStatus::Kind::error;
    // The error line and its tooltip are filled only in the error state and emptied otherwise.
    m_error->setFullText(isError ? qs(status.message()) : QString());
    m_error->setToolTip(isError ? qs(status.message()).left(1024) : QString());
    // While the tunnel is running, the whole card switches to the `cardActive` role.
    TermTheme::setRole(this, status.isRunning() ? "cardActive" : "card");

    m_toggle->setText(status.isRunning() ? sidebarText(m, "Stop", "Durdur")
                                         : sidebarText(m, "Start", "Başlat"));
    m_toggle->setIcon(TermSymbolIcons::icon(status.isRunning() ? "stop.fill" : "play.fill"));
}

QString TermTunnelCard::statusText() const {
    return m_status->text();
}
// `viaText` and `errorText` return the full, unelided text; `statusText` returns the label as
// shown.
QString TermTunnelCard::viaText() const {
    return m_via->fullText();
}
QString TermTunnelCard::errorText() const {
    return m_error->fullText();
}

// ---- Snippet card ------------------------------------------------------------------------------

TermSnippetCard::TermSnippetCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSidebarCard(std::move(model), parent) {
    auto* first = new QHBoxLayout();
    m_title = titleLabel(this);
    first->addWidget(m_title, 1);
    m_group = badge("badge", this);
    first->addWidget(m_group);
    m_column->addLayout(first);
    m_template = new TermElidedLines(2, this);
    m_template->setProperty(TermTheme::kRoleProperty, QStringLiteral("code"));
    m_template->setFont(TermTheme::monospaceFont(11));
    // The template box is fixed at two lines of text plus 14 pixels.
    m_template->setFixedHeight(m_template->fontMetrics().lineSpacing() * 2 + 14);
    m_column->addWidget(m_template);
    m_variables = new TermBadgeRow("badgeWarning", this);
    m_column->addWidget(m_variables);

    m_run = labelledButton("play.fill", this);
    addActionRow({m_run}, &TermStudioViewModel::setSnippetEditorPresented,
                 &TermStudioViewModel::deleteSnippet);
    onPress(m_run, [](TermStudioViewModel& m, const CommandSnippet& snippet) {
        m.triggerSnippet(snippet);
    });
}

void TermSnippetCard::bind(const CommandSnippet& snippet) {
    const TermStudioViewModel& m = *m_model;
    // This comparison must come before `bindEntry` replaces `m_entry`.
    const bool sameTemplate = m_entry && m_entry->templateText == snippet.templateText;
    bindEntry(snippet);
    setTitle(m_title, snippet.title);
    setBadgeText(m_group, qs(snippet.group));
    m_group->setVisible(!snippet.group.empty());

    // The variables are extracted again only when the template changed or nothing has been shown
    // yet. An empty template keeps the box empty, so it is handled again on every bind.
    if (!sameTemplate || m_template->fullText().isEmpty()) {
        m_template->setFullText(qs(snippet.templateText));
        m_template->setToolTip(qs(snippet.templateText).left(1024));

        std::vector<QString> texts;
        for (const std::string& variable :
             SnippetTemplateEngine::extractVariables(snippet.templateText)) {
            // At most four variables are shown, each as "{{name}}".
            if (texts.size() == kMaxVariableBadges) {
                break;
            }
            texts.push_back(QStringLiteral("{{") + qs(variable) + QStringLiteral("}}"));
        }
        m_variables->setTexts(texts);
    }

    // With broadcast enabled, the run button says Broadcast whatever the snippet's `autoExecute`
    // setting; otherwise it says Run or Insert by that setting.
    if (m.isBroadcastEnabled()) {
        m_run->setText(sidebarText(m, "Broadcast", "Toplu Çalıştır"));
        m_run->setIcon(TermSymbolIcons::icon("dot.radiowaves.left.and.right"));
    } else {
        m_run->setText(snippet.autoExecute ? sidebarText(m, "Run", "Çalıştır")
                                           : sidebarText(m, "Insert", "Yapıştır"));
        m_run->setIcon(TermSymbolIcons::icon("play.fill"));
    }
}

std::vector<QString> TermSnippetCard::variableTexts() const {
    return m_variables->texts();
}

} // namespace vornterm

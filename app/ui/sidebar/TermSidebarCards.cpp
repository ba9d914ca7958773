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
constexpr int kMaxTagBadges = 2;
constexpr int kBadgeRowHeight = 18;
constexpr int kBadgeMaxWidth = 120;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QVBoxLayout* cardLayout(QFrame* card) {
    card->setObjectName(QStringLiteral("sidebarCard"));
    card->setProperty(TermTheme::kRoleProperty, QStringLiteral("card"));
    card->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(TermTheme::kCardPadding, TermTheme::kCardPadding,
                               TermTheme::kCardPadding, TermTheme::kCardPadding);
    column->setSpacing(6);
    return column;
}

TermElidedLabel* elided(const char* role, const QFont& font, QWidget* parent) {
    auto* label = new TermElidedLabel(parent);
    label->setProperty(TermTheme::kRoleProperty, QString::fromLatin1(role));
    label->setFont(font);
    return label;
}

QLabel* badge(const char* role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(TermTheme::kRoleProperty, QString::fromLatin1(role));
    label->setFont(TermTheme::font(10, QFont::DemiBold));
    label->setMaximumWidth(kBadgeMaxWidth);
    return label;
}

void setBadgeText(QLabel* label, const QString& text) {
    const QString line = TermElidedLabel::singleLine(text.left(256));
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, kBadgeMaxWidth - 12));
    label->setToolTip(text.size() > 256 ? text.left(256) + QStringLiteral("…") : text);
}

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

QToolButton* makeDeleteButton(QWidget* parent) {
    QToolButton* button = iconButton("trash", QStringLiteral("✕"), parent);
    button->setProperty(TermTheme::kRoleProperty, QStringLiteral("danger"));
    return button;
}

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

QWidget* fixedRow(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    row->setFixedHeight(kBadgeRowHeight);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addStretch(1);
    return row;
}

} // namespace

QString sidebarText(const TermStudioViewModel& model, const char* english, const char* turkish) {
    return QString::fromStdString(
        vornkit::vornText(english, turkish, std::nullopt, model.language()));
}

// ---- Host card ---------------------------------------------------------------------------------

TermHostCard::TermHostCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QFrame(parent)
    , m_model(std::move(model)) {
    QVBoxLayout* column = cardLayout(this);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    m_dot = new TermStatusDot(8, this);
    first->addWidget(m_dot, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    m_name = elided("title", TermTheme::font(13, QFont::DemiBold), this);
    m_destination = elided("secondary", TermTheme::monospaceFont(11), this);
    names->addWidget(m_name);
    names->addWidget(m_destination);
    first->addLayout(names, 1);
    m_key = new QLabel(this);
    const QIcon keyIcon = TermSymbolIcons::icon("key.fill");
    if (keyIcon.isNull()) {
        m_key->setText(QStringLiteral("⚿"));
    } else {
        m_key->setPixmap(keyIcon.pixmap(14, 14));
    }
    m_key->setProperty(TermTheme::kRoleProperty, QStringLiteral("warning"));
    first->addWidget(m_key, 0, Qt::AlignTop);
    column->addLayout(first);

    m_badgeRow = fixedRow(this, m_badgeLayout);
    column->addWidget(m_badgeRow);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    m_connect = labelledButton("terminal.fill", this);
    m_split = iconButton("rectangle.split.2x1", QStringLiteral("◫"), this);
    m_sftp = iconButton("arrow.left.arrow.right.circle.fill", QStringLiteral("⇄"), this);
    m_edit = iconButton("pencil", QStringLiteral("✎"), this);
    m_delete = makeDeleteButton(this);
    buttons->addWidget(m_connect);
    buttons->addWidget(m_split);
    buttons->addWidget(m_sftp);
    buttons->addStretch(1);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    // Each action reads the bound host when pressed: the card may have been rebound since.
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (const auto host = m_host) {
            m_model->connectHost(*host, std::nullopt);
        }
    });
    connect(m_split, &QToolButton::clicked, this, [this] {
        if (const auto host = m_host) {
            m_model->connectHost(*host, TerminalSplitMode::horizontal);
        }
    });
    connect(m_sftp, &QToolButton::clicked, this, [this] {
        if (const auto host = m_host) {
            m_model->openSFTPURLInVornFerry(host->sftpURLString(), host->name);
        }
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const auto host = m_host) {
            m_model->setHostEditorPresented(true, *host);
        }
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (const auto host = m_host) {
            m_model->deleteHost(*host);
        }
    });
}

void TermHostCard::bind(const SSHHostProfile& host) {
    const TermStudioViewModel& m = *m_model;
    m_host = host;
    const QColor tagColor = QColor::fromRgb(QRgb(hexValue(host.colorTag)));
    m_dot->setColor(tagColor);
    m_name->setFullText(qs(host.name));
    m_name->setToolTip(qs(host.name).left(512));
    m_destination->setFullText(qs(host.displayDestination()));
    m_key->setVisible(host.useKeychainSecret);
    m_key->setToolTip(sidebarText(m, "Keychain secret attached", "Keychain gizli anahtarı bağlı"));

    std::vector<std::pair<QString, bool>> badges; // text, is the jump badge
    if (!host.proxyJump.empty()) {
        badges.emplace_back(QStringLiteral("Jump: ") + qs(host.proxyJump), true);
    }
    for (std::size_t i = 0; i < host.tags.size() && i < std::size_t(kMaxTagBadges); ++i) {
        badges.emplace_back(QStringLiteral("#") + qs(host.tags[i]), false);
    }
    while (m_badges.size() < badges.size()) {
        QLabel* label = badge("badge", m_badgeRow);
        m_badgeLayout->insertWidget(int(m_badges.size()), label);
        m_badges.push_back(label);
    }
    for (std::size_t i = 0; i < m_badges.size(); ++i) {
        QLabel* label = m_badges[i];
        label->setVisible(i < badges.size());
        if (i >= badges.size()) {
            continue;
        }
        setBadgeText(label, badges[i].first);
        const QColor tone = badges[i].second ? TermTheme::color(Role::accent) : tagColor;
        label->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border: 1px solid %3;")
                .arg(TermTheme::css(tone), TermTheme::css(tone, 0.16), TermTheme::css(tone, 0.5)));
    }

    m_connect->setText(sidebarText(m, "SSH", "Bağlan"));
    m_split->setToolTip(sidebarText(m, "Connect in Split Pane", "Bölünmüş Pencerede Bağlan"));
    m_sftp->setToolTip(sidebarText(m, "Open SFTP in VornFerry", "VornFerry'de SFTP Aç"));
    m_edit->setToolTip(sidebarText(m, "Edit", "Düzenle"));
    m_delete->setToolTip(sidebarText(m, "Delete", "Sil"));
}

std::vector<QString> TermHostCard::badgeTexts() const {
    std::vector<QString> texts;
    for (QLabel* label : m_badges) {
        if (!label->isHidden()) {
            texts.push_back(label->toolTip());
        }
    }
    return texts;
}

// ---- Tunnel card -------------------------------------------------------------------------------

TermTunnelCard::TermTunnelCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QFrame(parent)
    , m_model(std::move(model)) {
    QVBoxLayout* column = cardLayout(this);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    m_dot = new TermStatusDot(8, this);
    first->addWidget(m_dot);
    m_name = elided("title", TermTheme::font(13, QFont::DemiBold), this);
    first->addWidget(m_name, 1);
    m_kind = badge("badge", this);
    first->addWidget(m_kind);
    column->addLayout(first);
    m_spec = elided("secondary", TermTheme::monospaceFont(11), this);
    column->addWidget(m_spec);
    auto* third = new QHBoxLayout();
    m_via = elided("muted", TermTheme::font(11), this);
    third->addWidget(m_via, 1);
    m_status = new QLabel(this);
    m_status->setFont(TermTheme::monospaceFont(11, QFont::DemiBold));
    third->addWidget(m_status);
    column->addLayout(third);
    m_error = elided("danger", TermTheme::font(11), this);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    m_toggle = labelledButton("play.fill", this);
    m_edit = iconButton("pencil", QStringLiteral("✎"), this);
    m_delete = makeDeleteButton(this);
    buttons->addWidget(m_toggle);
    buttons->addStretch(1);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_toggle, &QPushButton::clicked, this, [this] {
        if (const auto rule = m_rule) {
            m_model->toggleTunnel(*rule);
        }
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const auto rule = m_rule) {
            m_model->setTunnelEditorPresented(true, *rule);
        }
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (const auto rule = m_rule) {
            m_model->deleteTunnel(*rule);
        }
    });
}

void TermTunnelCard::bind(const SSHTunnelRule& rule) {
    const TermStudioViewModel& m = *m_model;
    m_rule = rule;
    const SSHTunnelStatus status = m.status(rule);
    const QColor color = statusColor(status);
    m_dot->setColor(color);
    m_name->setFullText(qs(rule.name));
    m_name->setToolTip(qs(rule.name).left(512));
    m_kind->setText(kindBadge(rule.kind));
    m_spec->setFullText(qs(rule.displaySpec()));
    m_via->setFullText(QStringLiteral("via ") + qs(tunnelHostName(rule, m.hosts(), m.language())));
    m_status->setText(statusLabel(m, status));
    TermTheme::setRole(m_status, statusRole(status));
    const bool isError = status.kind() == SSHTunnelStatus::Kind::error;
    m_error->setFullText(isError ? qs(status.message()) : QString());
    m_error->setToolTip(isError ? qs(status.message()).left(1024) : QString());
    TermTheme::setRole(this, status.isRunning() ? "cardActive" : "card");

    m_toggle->setText(status.isRunning() ? sidebarText(m, "Stop", "Durdur")
                                         : sidebarText(m, "Start", "Başlat"));
    m_toggle->setIcon(TermSymbolIcons::icon(status.isRunning() ? "stop.fill" : "play.fill"));
    m_edit->setToolTip(sidebarText(m, "Edit", "Düzenle"));
    m_delete->setToolTip(sidebarText(m, "Delete", "Sil"));
}

QString TermTunnelCard::statusText() const {
    return m_status->text();
}
QString TermTunnelCard::viaText() const {
    return m_via->fullText();
}
QString TermTunnelCard::errorText() const {
    return m_error->fullText();
}

// ---- Snippet card ------------------------------------------------------------------------------

TermSnippetCard::TermSnippetCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : QFrame(parent)
    , m_model(std::move(model)) {
    QVBoxLayout* column = cardLayout(this);
    auto* first = new QHBoxLayout();
    m_title = elided("title", TermTheme::font(13, QFont::DemiBold), this);
    first->addWidget(m_title, 1);
    m_group = badge("badge", this);
    first->addWidget(m_group);
    column->addLayout(first);
    m_template = new QLabel(this);
    m_template->setTextFormat(Qt::PlainText);
    m_template->setProperty(TermTheme::kRoleProperty, QStringLiteral("code"));
    m_template->setFont(TermTheme::monospaceFont(11));
    m_template->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_template->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_template->setFixedHeight(m_template->fontMetrics().lineSpacing() * 2 + 14);
    column->addWidget(m_template);
    m_variableRow = fixedRow(this, m_variableLayout);
    column->addWidget(m_variableRow);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    m_run = labelledButton("play.fill", this);
    m_edit = iconButton("pencil", QStringLiteral("✎"), this);
    m_delete = makeDeleteButton(this);
    buttons->addWidget(m_run);
    buttons->addStretch(1);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_run, &QPushButton::clicked, this, [this] {
        if (const auto snippet = m_snippet) {
            m_model->triggerSnippet(*snippet);
        }
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const auto snippet = m_snippet) {
            m_model->setSnippetEditorPresented(true, *snippet);
        }
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (const auto snippet = m_snippet) {
            m_model->deleteSnippet(*snippet);
        }
    });
}

void TermSnippetCard::bind(const CommandSnippet& snippet) {
    const TermStudioViewModel& m = *m_model;
    const bool sameTemplate = m_snippet && m_snippet->templateText == snippet.templateText;
    m_snippet = snippet;
    m_title->setFullText(qs(snippet.title));
    m_title->setToolTip(qs(snippet.title).left(512));
    setBadgeText(m_group, qs(snippet.group));
    m_group->setVisible(!snippet.group.empty());

    if (!sameTemplate || m_template->text().isEmpty()) {
        // At most two lines, each elided to the box.
        const QStringList lines =
            qs(snippet.templateText.substr(0, 4096)).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
        const int width = std::max(m_template->width() - 14, 160);
        QStringList shown;
        for (int i = 0; i < lines.size() && i < 2; ++i) {
            QString line = TermElidedLabel::singleLine(lines[i]);
            if (i == 1 && lines.size() > 2) {
                line += QStringLiteral(" …");
            }
            shown << m_template->fontMetrics().elidedText(line, Qt::ElideRight, width);
        }
        m_template->setText(shown.join(QLatin1Char('\n')));
        m_template->setToolTip(qs(snippet.templateText).left(1024));

        const std::vector<std::string> variables =
            SnippetTemplateEngine::extractVariables(snippet.templateText);
        while (m_variables.size() < variables.size() && m_variables.size() < 4) {
            QLabel* label = badge("badgeWarning", m_variableRow);
            m_variableLayout->insertWidget(int(m_variables.size()), label);
            m_variables.push_back(label);
        }
        for (std::size_t i = 0; i < m_variables.size(); ++i) {
            m_variables[i]->setVisible(i < variables.size());
            if (i < variables.size()) {
                setBadgeText(m_variables[i],
                             QStringLiteral("{{") + qs(variables[i]) + QStringLiteral("}}"));
            }
        }
    }

    if (m.isBroadcastEnabled()) {
        m_run->setText(sidebarText(m, "Broadcast", "Toplu Çalıştır"));
        m_run->setIcon(TermSymbolIcons::icon("dot.radiowaves.left.and.right"));
    } else {
        m_run->setText(snippet.autoExecute ? sidebarText(m, "Run", "Çalıştır")
                                           : sidebarText(m, "Insert", "Yapıştır"));
        m_run->setIcon(TermSymbolIcons::icon("play.fill"));
    }
    m_edit->setToolTip(sidebarText(m, "Edit", "Düzenle"));
    m_delete->setToolTip(sidebarText(m, "Delete", "Sil"));
}

std::vector<QString> TermSnippetCard::variableTexts() const {
    std::vector<QString> texts;
    for (QLabel* label : m_variables) {
        if (!label->isHidden()) {
            texts.push_back(label->toolTip());
        }
    }
    return texts;
}

} // namespace vornterm

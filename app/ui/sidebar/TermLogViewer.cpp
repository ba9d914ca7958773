// The sidebar's log viewer.
#include "app/ui/sidebar/TermLogViewer.h"

#include "app/ui/sidebar/TermSidebarWidgets.h"
#include "app/ui/theme/TermTheme.h"
#include "kit/log/VornAppVersion.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>
#include <string>
#include <system_error>

namespace vornterm {

namespace {

using Role = TermTheme::Role;
// The log file is checked once a second, and only while the viewer is shown.
constexpr int kPollIntervalMs = 1000;

// Each level gets a theme color; a value outside the four cases falls back to muted.
QColor levelColor(vornkit::VornLogLevel level) {
    switch (level) {
    case vornkit::VornLogLevel::debug:
        return TermTheme::color(Role::muted);
    case vornkit::VornLogLevel::info:
        return TermTheme::color(Role::accent);
    case vornkit::VornLogLevel::warn:
        return TermTheme::color(Role::warning);
    case vornkit::VornLogLevel::error:
        return TermTheme::color(Role::danger);
    }
    return TermTheme::color(Role::muted);
}

// "2026-12-13T15:22:41.123Z" shown as "2026-12-13 15:22:41".
QString shortTime(const std::string& timestamp) {
    // `substr(0, 19)` keeps the date and the time to the second. A shorter string is taken whole,
    // and an empty one stays empty.
    QString text = QString::fromStdString(timestamp.substr(0, 19));
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return text;
}

} // namespace

// A missing file, or one whose existence check fails, gives `exists` false, `readable` true and no
// invalid lines. A file that cannot be opened is unreadable. Blank lines are skipped, and every
// other line that fails to parse as JSON counts. For example, one good line, one blank line and
// one broken line give `invalidLines` 1. A read error after the loop marks the file unreadable but
// keeps the count so far.
TermLogFileHealth TermLogFileHealth::inspect(const std::filesystem::path& file) {
    TermLogFileHealth health;
    std::error_code error;
    health.exists = std::filesystem::exists(file, error);
    if (!health.exists) {
        return health;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        health.readable = false;
        return health;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && !vornkit::VornLogEntry::fromJSONLine(line)) {
            ++health.invalidLines;
        }
    }
    if (in.bad()) {
        health.readable = false;
    }
    return health;
}

TermLogViewer::TermLogViewer(std::shared_ptr<vornkit::VornAppLogger> logger, TextFunction text,
                             QWidget* parent)
    : QWidget(parent)
    , m_logger(std::move(logger))
    , m_text(std::move(text)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(TermTheme::kSpacing, TermTheme::kSpacing, TermTheme::kSpacing,
                               TermTheme::kSpacing);
    column->setSpacing(6);

    // The title uses only the logger's app name, so `retranslate` never changes it.
    m_title = new QLabel(QString::fromStdString(m_logger->appName()), this);
    m_title->setFont(TermTheme::font(15, QFont::Bold));
    m_title->setProperty(TermTheme::kRoleProperty, QStringLiteral("title"));
    column->addWidget(m_title);
    m_version = new QLabel(this);
    m_version->setProperty(TermTheme::kRoleProperty, QStringLiteral("secondary"));
    m_version->setFont(TermTheme::monospaceFont(11));
    column->addWidget(m_version);

    auto* filters = new QHBoxLayout();
    m_filter = new TermSearchField(this);
    m_level = new QComboBox(this);
    m_level->setFixedWidth(105);
    // The five level items start empty; their order is the index mapping that `applyFilters` uses.
    for (int i = 0; i < 5; ++i) {
        m_level->addItem(QString());
    }
    filters->addWidget(m_filter, 1);
    filters->addWidget(m_level);
    column->addLayout(filters);

    m_list = new QListWidget(this);
    m_list->setWordWrap(true);
    m_list->setUniformItemSizes(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFont(TermTheme::monospaceFont(11));
    column->addWidget(m_list, 1);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setProperty(TermTheme::kRoleProperty, QStringLiteral("muted"));
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout();
    m_export = new QPushButton(this);
    m_clear = new QPushButton(this);
    m_reveal = new QPushButton(this);
    m_clear->setProperty(TermTheme::kRoleProperty, QStringLiteral("danger"));
    for (QPushButton* button : {m_export, m_clear, m_reveal}) {
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // Both filters rebuild the list from the cached entries without reading the file again.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    connect(m_level, &QComboBox::currentIndexChanged, this, [this] { applyFilters(); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        // The suggested name is the lowercased app name plus "-log.txt". A cancelled dialog
        // returns an empty path, which leaves the status untouched.
        const QString path = QFileDialog::getSaveFileName(
            this, m_text("Export Log", "Logu Dışa Aktar"),
            QString::fromStdString(m_logger->appName()).toLower() + QStringLiteral("-log.txt"),
            m_text("Text files (*.txt)", "Metin dosyaları (*.txt)"));
        if (!path.isEmpty() && !exportTo(path)) {
            m_status->setText(
                m_text("The log could not be written to that file.", "Log bu dosyaya yazılamadı."));
        }
    });
    // Clearing goes through the logger, then reloads so the list, the health check and the polling
    // snapshot all reflect the emptied log.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_logger->clear();
        reload();
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_logger->revealInFinder(); });

    // The timer is created stopped; `showEvent` starts it.
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollIntervalMs);
    connect(m_poll, &QTimer::timeout, this, [this] { pollForChanges(); });
    // At construction `m_entries` is still empty, so this first `applyFilters` shows "0 of 0". The
    // entries arrive on the first show.
    retranslate();
}

void TermLogViewer::retranslate() {
    const vornkit::VornAppVersion version = vornkit::VornAppVersion::current();
    m_version->setText(m_text("Version %1 (Build %2)", "Sürüm %1 (Derleme %2)")
                           .arg(QString::fromStdString(version.shortVersion),
                                QString::fromStdString(version.buildNumber)));
    m_filter->setPlaceholderText(m_text("Filter log messages...", "Log mesajlarında ara..."));
    // The order must match `applyFilters`: index 0 is all levels, and indices 1 to 4 set the
    // minimum level.
    const QString levels[] = {m_text("All Levels", "Tüm Düzeyler"), QStringLiteral("Debug+"),
                              QStringLiteral("Info+"), m_text("Warnings+", "Uyarılar+"),
                              m_text("Errors", "Hatalar")};
    for (int i = 0; i < 5; ++i) {
        m_level->setItemText(i, levels[i]);
    }
    m_export->setText(m_text("Export...", "Dışa Aktar..."));
    m_clear->setText(m_text("Clear", "Temizle"));
    m_reveal->setText(m_text("Show File", "Dosyayı Göster"));
    m_reveal->setToolTip(m_text("Show the log file in the file manager",
                                "Log dosyasını dosya yöneticisinde göster"));
    applyFilters();
}

// `reload` takes the logger's recent entries and a health check of the log file. It also records
// the file's size and modification time, which `pollForChanges` compares against.
void TermLogViewer::reload() {
    m_entries = m_logger->recentEntries();
    m_health = TermLogFileHealth::inspect(m_logger->currentLogFileURL());
    std::error_code error;
    m_seenSize = std::filesystem::file_size(m_logger->currentLogFileURL(), error);
    // A size error records 0, which is the same value `pollForChanges` uses for an unreadable
    // size. A missing file therefore does not cause a reload every second.
    if (error) {
        m_seenSize = 0;
    }
    // With the `error_code` overload, a failure stores `file_time_type::min()`, and the poll skips
    // the time comparison whenever its own read fails.
    m_seenTime = std::filesystem::last_write_time(m_logger->currentLogFileURL(), error);
    applyFilters();
}

// QSaveFile writes to a temporary file and replaces the target only on `commit`. A failed open or
// commit returns false and leaves any existing file as it was. The export gets a trailing newline.
bool TermLogViewer::exportTo(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const std::string text = m_logger->exportPlainText() + "\n";
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}

// Showing the viewer reloads at once, so the list is current before the first poll tick.
void TermLogViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
    m_poll->start();
}

// While hidden, the file is not polled; the next show reloads it.
void TermLogViewer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_poll->stop();
}

// The viewer reloads when the size differs or a readable modification time differs. For example,
// if the file was 1200 bytes at the last reload and has since been deleted, the size reads as 0
// and the viewer reloads.
void TermLogViewer::pollForChanges() {
    std::error_code sizeError;
    std::error_code timeError;
    const auto size = std::filesystem::file_size(m_logger->currentLogFileURL(), sizeError);
    const auto time = std::filesystem::last_write_time(m_logger->currentLogFileURL(), timeError);
    if ((sizeError ? 0 : size) != m_seenSize || (!timeError && time != m_seenTime)) {
        reload();
    }
}

void TermLogViewer::applyFilters() {
    // Index 0 shows every level; 1..4 show that level and above.
    const int levelIndex = m_level->currentIndex();
    // For example, index 3 (Warnings+) gives a minimum of 2, so entries whose level is below 2 as
    // an integer are skipped. Index 1 (Debug+) gives 0, which has the same effect as All Levels.
    const int minimum = levelIndex <= 0 ? 0 : levelIndex - 1;
    const QString needle = m_filter->text().trimmed();
    // Repainting is paused while the list is cleared and refilled, then turned back on once the
    // rebuild is done.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    int shown = 0;
    for (const vornkit::VornLogEntry& entry : m_entries) {
        if (int(entry.level) < minimum) {
            continue;
        }
        const QString message = QString::fromStdString(entry.message);
        const QString category = QString::fromStdString(entry.category);
        // A trimmed, non-empty needle must appear in the message or the category, ignoring case.
        // An empty needle keeps every entry.
        if (!needle.isEmpty() && !message.contains(needle, Qt::CaseInsensitive) &&
            !category.contains(needle, Qt::CaseInsensitive)) {
            continue;
        }
        // Each item has a head line of level, short time and category, then the message cut to
        // 2000 characters and flattened to one line. The tooltip shows up to 4000 characters.
        const QString head = QStringLiteral("%1  %2  %3")
                                 .arg(QString::fromLatin1(label(entry.level).data(),
                                                          qsizetype(label(entry.level).size())),
                                      shortTime(entry.timestamp), category);
        auto* item = new QListWidgetItem(head + QLatin1Char('\n') +
                                         TermElidedLabel::singleLine(message.left(2000)));
        item->setForeground(levelColor(entry.level));
        item->setToolTip(message.left(4000));
        // The entry id is stored under `Qt::UserRole` on each item.
        item->setData(Qt::UserRole, QString::fromStdString(entry.id));
        m_list->addItem(item);
        ++shown;
    }
    m_list->setUpdatesEnabled(true);

    QStringList notes;
    // The Turkish text puts the total before the shown count, which is why its placeholders are
    // swapped.
    notes << m_text("%1 of %2 entries", "%2 kayıttan %1 tanesi")
                 .arg(shown)
                 .arg(qsizetype(m_entries.size()));
    // An unreadable file takes precedence, so in that case the invalid-line note is not shown.
    if (!m_health.readable) {
        notes << m_text("The log file could not be read.", "Log dosyası okunamadı.");
    } else if (m_health.invalidLines > 0) {
        notes << m_text("%1 unreadable line(s) skipped.", "%1 okunamayan satır atlandı.")
                     .arg(qsizetype(m_health.invalidLines));
    }
    m_status->setText(notes.join(QStringLiteral(" · ")));
    // The status switches to the warning role whenever the file is unreadable or has skipped
    // lines.
    TermTheme::setRole(m_status,
                       m_health.readable && m_health.invalidLines == 0 ? "muted" : "warning");
}

} // namespace vornterm

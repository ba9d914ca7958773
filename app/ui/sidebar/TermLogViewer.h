// The sidebar's version and log viewer: the application's name, version and build, the newest
// log entries with level and text filters, and export, clear and reveal.
#pragma once

#include "kit/log/VornAppLogger.h"

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace vornterm {

class TermSearchField;

// What a read of the log file found beyond its entries. Plain C++.
struct TermLogFileHealth {
    bool exists = false;
    bool readable = true;
    std::size_t invalidLines = 0;

    static TermLogFileHealth inspect(const std::filesystem::path& file);
};

class TermLogViewer : public QWidget {
public:
    // `text` picks English or Turkish by the current interface language.
    using TextFunction = std::function<QString(const char* english, const char* turkish)>;

    TermLogViewer(std::shared_ptr<vornkit::VornAppLogger> logger, TextFunction text,
                  QWidget* parent = nullptr);

    void retranslate();
    // Re-reads the log file and redraws the list.
    void reload();

    QListWidget* entryList() const { return m_list; }
    QComboBox* levelFilter() const { return m_level; }
    TermSearchField* textFilter() const { return m_filter; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* versionLabel() const { return m_version; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* revealButton() const { return m_reveal; }
    // Writes the plain-text export to a file; false with no change when it cannot be written.
    bool exportTo(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyFilters();
    void pollForChanges();

    std::shared_ptr<vornkit::VornAppLogger> m_logger;
    TextFunction m_text;
    std::vector<vornkit::VornLogEntry> m_entries;
    TermLogFileHealth m_health;
    std::uintmax_t m_seenSize = 0;
    std::filesystem::file_time_type m_seenTime{};

    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QComboBox* m_level = nullptr;
    TermSearchField* m_filter = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_reveal = nullptr;
    QTimer* m_poll = nullptr;
};

} // namespace vornterm

// Mirrors log entries into the systemd journal; silent where no journal runs.
#include "kit/log/VornJournalSystemLog.h"

// Without this the journal macro records this source file's build path in every entry.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace vornkit {

VornJournalSystemLog::VornJournalSystemLog(std::string identifier, std::string subsystem)
    : m_identifier(std::move(identifier))
    , m_subsystem(std::move(subsystem)) {}

int VornJournalSystemLog::priority(VornLogLevel level) {
    switch (level) {
    case VornLogLevel::debug:
        return LOG_DEBUG;
    case VornLogLevel::info:
        return LOG_INFO;
    case VornLogLevel::warn:
    case VornLogLevel::error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

void VornJournalSystemLog::write(VornLogLevel level, const std::string& category,
                                 const std::string& message) {
    const std::string text = "[" + category + "] " + message;
    // The result is ignored on purpose: with no journal socket the call drops the entry and
    // returns, which is exactly the behaviour wanted on machines without systemd.
    (void)sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", priority(level),
                          "SYSLOG_IDENTIFIER=%s", m_identifier.c_str(), "VORN_SUBSYSTEM=%s",
                          m_subsystem.c_str(), "VORN_CATEGORY=%s", category.c_str(), nullptr);
}

} // namespace vornkit

// Mirrors log entries into the systemd journal; silent where no journal runs.
#pragma once

#include "kit/log/VornSystemLog.h"

#include <string>

namespace vornkit {

class VornJournalSystemLog final : public VornSystemLog {
public:
    // identifier: the lower-case hyphenated application name (SYSLOG_IDENTIFIER);
    // subsystem: the vendor prefix followed by "." and that name.
    VornJournalSystemLog(std::string identifier, std::string subsystem);

    void write(VornLogLevel level, const std::string& category,
               const std::string& message) override;

    // debug → 7 (debug), info → 6 (info), warn and error → 3 (err).
    static int priority(VornLogLevel level);

    const std::string& identifier() const { return m_identifier; }

private:
    std::string m_identifier;
    std::string m_subsystem;
};

} // namespace vornkit

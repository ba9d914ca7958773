// The application's persistent log: a size-rotated JSON-lines file with redacted messages,
// mirrored into the system log.
#pragma once

#include "kit/log/VornAppVersion.h"
#include "kit/log/VornLogEntry.h"
#include "kit/log/VornLogLevel.h"
#include "kit/log/VornSystemLog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vornkit {

class VornAppLogger {
public:
    using VersionProvider = std::function<VornAppVersion()>;

    static constexpr std::uint64_t kMinimumFileBytes = 4096;
    static constexpr std::uint64_t kSharedMaxFileBytes = 2 * 1024 * 1024;
    static constexpr int kSharedMaxRotatedFiles = 5;
    static constexpr std::size_t kDefaultReadLimit = 500;

    // maxFileBytes is raised to at least 4096 and maxRotatedFiles to at least 1; without a
    // directory the default log directory of the application is used. Creates no file.
    VornAppLogger(std::string appName, std::optional<std::filesystem::path> directory,
                  std::uint64_t maxFileBytes, int maxRotatedFiles,
                  VersionProvider versionProvider = nullptr);

    VornAppLogger(const VornAppLogger&) = delete;
    VornAppLogger& operator=(const VornAppLogger&) = delete;

    // The process-wide logger for appName, created on first use (2 MiB files, five rotated files,
    // the default directory); later calls ignore their version provider.
    static std::shared_ptr<VornAppLogger> shared(const std::string& appName,
                                                 VersionProvider versionProvider = nullptr);

    // <application support>/Marowen/<appName>/logs
    static std::filesystem::path defaultLogDirectory(const std::string& appName);
    // The name in lower case with spaces replaced by "-", followed by ".log".
    static std::string logFileName(const std::string& appName);

    // Never throws: a failed write is reported on standard error and the entry is lost.
    void log(VornLogLevel level, const std::string& category, const std::string& message);
    void debug(const std::string& message, const std::string& category);
    void info(const std::string& message, const std::string& category);
    void warn(const std::string& message, const std::string& category);
    void error(const std::string& message, const std::string& category);

    // Scrubs bearer credentials, API keys and "name=value" secrets from text.
    static std::string redactSecrets(const std::string& text);

    // Entries of the current file at or above minimumLevel, newest first; undecodable lines are
    // skipped.
    std::vector<VornLogEntry> recentEntries(std::size_t limit = kDefaultReadLimit,
                                            VornLogLevel minimumLevel = VornLogLevel::debug);
    // The same entries oldest first, one "[time] [LEVEL] [vX#B] [category] message" per line.
    std::string exportPlainText(std::size_t limit = kDefaultReadLimit,
                                VornLogLevel minimumLevel = VornLogLevel::debug);
    // Deletes the current and the rotated files; errors are ignored.
    void clear();
    // Shows the current file in the file manager, or the log directory when there is no file.
    void revealInFinder();

    // Replaces the system-log mirror (the journal by default); null turns the mirror off.
    void setSystemLog(std::shared_ptr<VornSystemLog> systemLog);

    const std::string& appName() const { return m_appName; }
    const std::filesystem::path& logDirectoryURL() const { return m_logDirectoryURL; }
    const std::filesystem::path& currentLogFileURL() const { return m_currentLogFileURL; }
    std::uint64_t maxFileBytes() const { return m_maxFileBytes; }
    int maxRotatedFiles() const { return m_maxRotatedFiles; }
    std::filesystem::path rotatedFileURL(int index) const;

private:
    void rotateIfNeededLocked();
    void appendLocked(const std::string& bytes);
    std::shared_ptr<VornSystemLog> systemLog();

    std::string m_appName;
    std::filesystem::path m_logDirectoryURL;
    std::filesystem::path m_currentLogFileURL;
    std::uint64_t m_maxFileBytes;
    int m_maxRotatedFiles;
    std::mutex m_lock;
    std::mutex m_systemLogLock;
    std::shared_ptr<VornSystemLog> m_osLogger;
    VersionProvider m_versionProvider;
};

} // namespace vornkit

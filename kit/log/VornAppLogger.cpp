// The application's persistent log: a size-rotated JSON-lines file with redacted messages,
// mirrored into the system log.
#include "kit/log/VornAppLogger.h"

#include "kit/log/VornAppSupportDirectory.h"
#include "kit/log/VornFileRevealer.h"
#include "kit/log/VornISO8601.h"
#include "kit/log/VornJournalSystemLog.h"
#include "kit/log/VornSharedSlot.h"
#include "kit/log/VornUUID.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

// The first constant is the directory level under application support. The second is the prefix of
// the system-log identifier, which becomes "<prefix>.<hyphenated name>".
constexpr const char* kVendorDirectory = "Marowen";
constexpr const char* kVendorPrefix = "com.marowen";

// Only ASCII spaces and A–Z change; every other byte passes through. Example: "Vorn Studio"
// becomes "vorn-studio", the stem of the log file name and of the system-log identifiers.
std::string hyphenatedLowerName(const std::string& appName) {
    std::string out = appName;
    for (char& c : out) {
        if (c == ' ') {
            c = '-';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// This reads errno when it is called, so it must run straight after the failing call. The callers
// below capture it before unlink can overwrite errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// write may accept fewer bytes than asked, so the loop resumes at the current offset. EINTR is
// retried, and any other error throws with errno.
void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(lastError());
        }
        written += static_cast<std::size_t>(n);
    }
}

// Writes a new file through a temporary sibling and a rename, so no reader sees half of it.
void writeNewFileAtomically(const fs::path& file, const std::string& bytes) {
    // The temporary file sits in the same directory so that the rename stays within one file
    // system. mkstemp rewrites the XXXXXX suffix in place, which is why the name lives in a
    // mutable string.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::system_error(lastError());
    }
    // On a failed write the descriptor is closed and the temporary file removed, so no dot-file is
    // left behind.
    try {
        writeAll(fd, bytes);
    } catch (...) {
        ::close(fd);
        ::unlink(pattern.c_str());
        throw;
    }
    // close can report a write that did not reach the file, so its result counts as a failure too.
    if (::close(fd) != 0) {
        const auto error = lastError();
        ::unlink(pattern.c_str());
        throw std::system_error(error);
    }
    if (::rename(pattern.c_str(), file.c_str()) != 0) {
        const auto error = lastError();
        ::unlink(pattern.c_str());
        throw std::system_error(error);
    }
}

// This is a function-local static, created on first use with thread-safe initialisation. shared()
// and setShared() both go through it.
VornSharedSlot<VornFileRevealer>& revealerSlot() {
    static VornSharedSlot<VornFileRevealer> slot;
    return slot;
}

} // namespace

std::shared_ptr<VornFileRevealer> VornFileRevealer::shared() {
    return revealerSlot().get();
}

void VornFileRevealer::setShared(std::shared_ptr<VornFileRevealer> revealer) {
    revealerSlot().set(std::move(revealer));
}

// Members initialise in declaration order. m_logDirectoryURL and m_currentLogFileURL read
// m_appName after it has taken the moved string, which works only because m_appName is declared
// first. Example: maxFileBytes 100 becomes 4096, and maxRotatedFiles 0 becomes 1.
VornAppLogger::VornAppLogger(std::string appName, std::optional<fs::path> directory,
                             std::uint64_t maxFileBytes, int maxRotatedFiles,
                             VersionProvider versionProvider)
    : m_appName(std::move(appName))
    , m_logDirectoryURL(directory ? *directory : defaultLogDirectory(m_appName))
    , m_currentLogFileURL(m_logDirectoryURL / logFileName(m_appName))
    , m_maxFileBytes(std::max(maxFileBytes, kMinimumFileBytes))
    , m_maxRotatedFiles(std::max(maxRotatedFiles, 1))
    , m_osLogger(std::make_shared<VornJournalSystemLog>(hyphenatedLowerName(m_appName),
                                                        std::string(kVendorPrefix) + "." +
                                                            hyphenatedLowerName(m_appName)))
    , m_versionProvider(versionProvider ? std::move(versionProvider) : VersionProvider([] {
        // The default provider asks VornAppVersion::current() again on every log call.
        return VornAppVersion::current();
    })) {}

// One lock covers both the lookup and the creation, so concurrent first calls for the same name
// receive the same instance. Entries stay for the life of the process.
std::shared_ptr<VornAppLogger> VornAppLogger::shared(const std::string& appName,
                                                     VersionProvider versionProvider) {
    static std::mutex registryLock;
    static std::map<std::string, std::shared_ptr<VornAppLogger>> registry;
    std::lock_guard lock(registryLock);
    auto& slot = registry[appName];
    if (!slot) {
        slot = std::make_shared<VornAppLogger>(appName, std::nullopt, kSharedMaxFileBytes,
                                               kSharedMaxRotatedFiles, std::move(versionProvider));
    }
    return slot;
}

fs::path VornAppLogger::defaultLogDirectory(const std::string& appName) {
    return applicationSupportDirectory() / kVendorDirectory / appName / "logs";
}

std::string VornAppLogger::logFileName(const std::string& appName) {
    return hyphenatedLowerName(appName) + ".log";
}

// The index is appended to the whole file name, for example "vorn-studio.log" gives
// "vorn-studio.log.2".
fs::path VornAppLogger::rotatedFileURL(int index) const {
    fs::path path = m_currentLogFileURL;
    path += "." + std::to_string(index);
    return path;
}

// This uses its own lock instead of m_lock, so swapping the mirror never waits on file I/O.
void VornAppLogger::setSystemLog(std::shared_ptr<VornSystemLog> systemLog) {
    std::lock_guard lock(m_systemLogLock);
    m_osLogger = std::move(systemLog);
}

// It returns a copy taken under the lock, so the caller keeps a live mirror even if setSystemLog
// replaces it meanwhile.
std::shared_ptr<VornSystemLog> VornAppLogger::systemLog() {
    std::lock_guard lock(m_systemLogLock);
    return m_osLogger;
}

void VornAppLogger::log(VornLogLevel level, const std::string& category,
                        const std::string& message) {
    try {
        // The version, UUID, timestamp, redaction and JSON encoding all happen before m_lock is
        // taken, so only file work is serialised. The mirror also receives the entry before the
        // file write is tried.
        const VornAppVersion version = m_versionProvider();
        VornLogEntry entry{newUUIDString(),
                           formatISO8601WithMilliseconds(std::chrono::system_clock::now()),
                           level,
                           category,
                           redactSecrets(message),
                           version.shortVersion,
                           version.buildNumber};
        if (auto mirror = systemLog()) {
            mirror->write(level, entry.category, entry.message);
        }
        const std::string line = entry.toJSONLine() + "\n";

        // Holding m_lock across rotation and append keeps another thread from renaming the file
        // between the size check and the write.
        std::lock_guard lock(m_lock);
        try {
            std::error_code ec;
            // The directory is ensured on every entry, so a log directory deleted while the
            // program runs comes back with the next entry.
            createPrivateDirectories(m_logDirectoryURL, ec);
            if (ec) {
                throw std::system_error(ec);
            }
            // The size is checked before this line is added, so the file can exceed the limit by
            // up to one line before it rotates.
            rotateIfNeededLocked();
            appendLocked(line);
        } catch (const std::system_error& e) {
            std::cerr << "[VornAppLogger:" + m_appName + "] write failed: " + e.code().message() +
                             "\n"
                      << std::flush;
        } catch (const std::exception& e) {
            std::cerr << "[VornAppLogger:" + m_appName + "] write failed: " + e.what() + "\n"
                      << std::flush;
        }
    } catch (...) {
        // Logging must never take the caller down; a provider or encoder fault loses the entry.
    }
}

void VornAppLogger::debug(const std::string& message, const std::string& category) {
    log(VornLogLevel::debug, category, message);
}
void VornAppLogger::info(const std::string& message, const std::string& category) {
    log(VornLogLevel::info, category, message);
}
void VornAppLogger::warn(const std::string& message, const std::string& category) {
    log(VornLogLevel::warn, category, message);
}
void VornAppLogger::error(const std::string& message, const std::string& category) {
    log(VornLogLevel::error, category, message);
}

// A missing file or a failed size query skips rotation. Example with 5 rotated files: .5 is
// deleted, then .4→.5, .3→.4, .2→.3 and .1→.2, then the current file becomes .1; the next append
// then creates a fresh file.
void VornAppLogger::rotateIfNeededLocked() {
    std::error_code ec;
    const auto size = fs::file_size(m_currentLogFileURL, ec);
    if (ec || size < m_maxFileBytes) {
        return;
    }
    // Every step ignores its own failure: rotation must never stop the entry from being written.
    fs::remove(rotatedFileURL(m_maxRotatedFiles), ec);
    // The loop counts down so that each rename targets a name that is already free.
    for (int i = m_maxRotatedFiles - 1; i >= 1; --i) {
        if (fs::exists(rotatedFileURL(i), ec)) {
            fs::rename(rotatedFileURL(i), rotatedFileURL(i + 1), ec);
        }
    }
    fs::rename(m_currentLogFileURL, rotatedFileURL(1), ec);
}

// The first line of a file goes through the atomic path. Later lines seek to the end and write,
// and m_lock keeps writers of this object from interleaving.
void VornAppLogger::appendLocked(const std::string& bytes) {
    std::error_code ec;
    if (!fs::exists(m_currentLogFileURL, ec)) {
        writeNewFileAtomically(m_currentLogFileURL, bytes);
        return;
    }
    const int fd = ::open(m_currentLogFileURL.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(lastError());
    }
    try {
        if (::lseek(fd, 0, SEEK_END) < 0) {
            throw std::system_error(lastError());
        }
        writeAll(fd, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) {
        throw std::system_error(lastError());
    }
}

// Only the current file is read, not the rotated ones. The whole file is copied under m_lock, and
// parsing runs after the lock is released.
std::vector<VornLogEntry> VornAppLogger::recentEntries(std::size_t limit,
                                                       VornLogLevel minimumLevel) {
    std::vector<VornLogEntry> result;
    std::string contents;
    {
        std::lock_guard lock(m_lock);
        std::ifstream in(m_currentLogFileURL, std::ios::binary);
        if (!in) {
            return result;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) {
            return result;
        }
        contents = buffer.str();
    }
    std::vector<std::string_view> lines;
    std::string_view rest = contents;
    // The text is split on '\n'. Empty lines are dropped, and a final line without a newline is
    // still kept.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // Walking from the end decodes the newest lines first and stops once limit entries have been
    // collected. Skipped lines do not count, and a limit of 0 returns nothing.
    for (auto it = lines.rbegin(); it != lines.rend() && result.size() < limit; ++it) {
        auto entry = VornLogEntry::fromJSONLine(std::string(*it));
        if (!entry || entry->level < minimumLevel) {
            continue;
        }
        result.push_back(std::move(*entry));
    }
    return result;
}

std::string VornAppLogger::exportPlainText(std::size_t limit, VornLogLevel minimumLevel) {
    auto entries = recentEntries(limit, minimumLevel);
    std::string text;
    // recentEntries returns newest first, so iterating in reverse yields oldest first. Entries are
    // separated by newlines, with none after the last.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!text.empty()) {
            text += '\n';
        }
        text += "[" + it->timestamp + "] [" + std::string(label(it->level)) + "] [v" + it->version +
                "#" + it->build + "] [" + it->category + "] " + it->message;
    }
    return text;
}

void VornAppLogger::clear() {
    std::lock_guard lock(m_lock);
    std::error_code ec;
    fs::remove(m_currentLogFileURL, ec);
    // Only indices 1 to the current m_maxRotatedFiles are removed.
    for (int i = 1; i <= m_maxRotatedFiles; ++i) {
        fs::remove(rotatedFileURL(i), ec);
    }
}

// The directory is created first so that the folder fallback has something to open. With no
// revealer registered nothing happens, and if selecting the file fails the folder is opened
// instead.
void VornAppLogger::revealInFinder() {
    std::error_code ec;
    createPrivateDirectories(m_logDirectoryURL, ec);
    const auto revealer = VornFileRevealer::shared();
    if (!revealer) {
        return;
    }
    if (fs::exists(m_currentLogFileURL, ec) && revealer->showItemSelected(m_currentLogFileURL)) {
        return;
    }
    revealer->openFolder(m_logDirectoryURL);
}

} // namespace vornkit

// Vault file I/O (strict read, durable atomic write, preservation of undecodable files) and the
// per-host secrets kept in the keyring.
#include "core/library/TermVaultStore.h"

#include "core/library/TermTextTrimming.h"
#include "kit/keyring/VornKeychainStore.h"
#include "kit/log/VornAppSupportDirectory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vornterm {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFileError(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the result, which for a written file can carry a late write error.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

std::optional<std::string> readWholeFile(const fs::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::optional<TermVaultPayload> decode(const std::string& bytes) {
    try {
        return TermVaultPayload::fromJSON(nlohmann::json::parse(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Unique per process and call: a forked copy of a generator would repeat its parent's names.
std::string temporaryToken() {
    std::random_device random;
    char text[48];
    std::snprintf(text, sizeof(text), "%ld.%08x%08x", static_cast<long>(getpid()), random(),
                  random());
    return text;
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

void writeAll(int fd, const std::string& bytes, const fs::path& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("cannot write the vault", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
}

// Temporary file in the target's directory, flushed, renamed over the target, directory flushed:
// a reader (or a reboot) sees the old document or the new one, never a mix.
void writeDurably(const fs::path& directory, const fs::path& target, const std::string& bytes) {
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary =
            directory / ("." + target.filename().string() + "." + temporaryToken() + ".tmp");
        // Hosts, users, key paths and notes are nobody else's business: owner only.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt > 16)) {
            throwFileError("cannot create a temporary vault file", temporary, errno);
        }
    }
    FileDescriptor file(fd);
    try {
        // A vault that exists keeps the mode its owner gave it (a chmod 600 stays, and nothing
        // is widened by the umask of whoever saves next).
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 &&
            ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
            throwFileError("cannot set the vault's permissions", temporary, errno);
        }
        writeAll(file.get(), bytes, temporary);
        if (::fsync(file.get()) != 0) {
            throwFileError("cannot flush the vault to disk", temporary, errno);
        }
        if (file.close() != 0) {
            throwFileError("cannot close the vault", temporary, errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throwFileError("cannot replace the vault", target, errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    FileDescriptor directoryHandle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // EINVAL: the file system cannot flush directories, and has nothing more to do.
    if (directoryHandle.get() < 0 || (::fsync(directoryHandle.get()) != 0 && errno != EINVAL)) {
        throwFileError("cannot flush the vault directory", directory, errno);
    }
}

// Renames without ever replacing an existing file; false when the name is taken.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throwFileError("cannot move the unreadable vault aside", from, errno);
    }
    // The file system cannot refuse a replacement by itself: check first.
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(to, ignored))) {
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throwFileError("cannot move the unreadable vault aside", from, errno);
    }
    return true;
}

// ".vault.json.<pid>.<token>.tmp" as writeDurably names it: the writer's process id, or nothing.
std::optional<pid_t> temporaryWriter(const std::string& name, const std::string& target) {
    const std::string prefix = "." + target + ".";
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
        return std::nullopt;
    }
    const std::string rest = name.substr(prefix.size());
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos ||
        !std::all_of(rest.begin(), rest.begin() + std::ptrdiff_t(dot),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    errno = 0;
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    if (errno != 0 || pid <= 0 || pid != static_cast<pid_t>(pid)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

// Temporary files of writers that were killed mid-save would otherwise stay forever. One whose
// writer still runs (or is this process) may be in flight and is left alone.
void removeStaleTemporaryFiles(const fs::path& directory, const std::string& target) {
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const auto pid = temporaryWriter(it->path().filename().string(), target);
        if (!pid || *pid == getpid() || ::kill(*pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        ::unlink(it->path().c_str());
    }
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

} // namespace

TermVaultStore::TermVaultStore(std::optional<fs::path> baseDirectory)
    : m_baseDirectory(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory())
    , m_vaultFileURL(m_baseDirectory / kVaultFileName) {}

fs::path TermVaultStore::defaultBaseDirectory() {
    fs::path dataHome;
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        dataHome = xdg;
    } else {
        dataHome = homeDirectory() / ".local" / "share";
    }
    return dataHome / "Marowen" / "VornTerm";
}

TermVaultPayload TermVaultStore::load() {
    std::lock_guard lock(m_lock);
    removeStaleTemporaryFiles(m_baseDirectory, kVaultFileName);
    if (const auto bytes = readWholeFile(m_vaultFileURL)) {
        if (auto payload = decode(*bytes)) {
            m_unreadAtLoad = false;
            return std::move(*payload);
        }
    }
    // A vault that exists but could not be read now (a sync tool replacing it, a permission)
    // may read fine by the next save: the defaults shown meanwhile must not replace it unseen.
    std::error_code error;
    m_unreadAtLoad = fs::exists(fs::symlink_status(m_vaultFileURL, error));
    return TermVaultPayload::defaultPayload();
}

void TermVaultStore::save(const TermVaultPayload& payload) {
    std::lock_guard lock(m_lock);
    std::error_code error;
    vornkit::createPrivateDirectories(m_baseDirectory, error);
    if (error) {
        throw fs::filesystem_error("cannot create the vault directory", m_baseDirectory, error);
    }
    // nlohmann::json objects keep their keys sorted; dump(2) puts one member per line.
    const std::string bytes = payload.toJSON().dump(2) + "\n";
    moveAsideUnlessDecodable();
    writeDurably(m_baseDirectory, m_vaultFileURL, bytes);
    m_unreadAtLoad = false;
}

void TermVaultStore::moveAsideUnlessDecodable() {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(m_vaultFileURL, error))) {
        return;
    }
    // Moved aside also when it decodes now but could not be read at load: what the user sees
    // came from the defaults, not from this file.
    const auto bytes = readWholeFile(m_vaultFileURL);
    const bool decodable = bytes && decode(*bytes);
    if (decodable && !m_unreadAtLoad) {
        return;
    }
    const std::string stem = (decodable ? "vault.unread-" : "vault.corrupt-") + utcTimestamp();
    for (int counter = 1;; ++counter) {
        const std::string suffix = counter == 1 ? "" : "-" + std::to_string(counter);
        if (renameWithoutReplacing(m_vaultFileURL, m_baseDirectory / (stem + suffix + ".json"))) {
            return;
        }
    }
}

std::string TermVaultStore::keychainAccount(const TermUUID& hostID) {
    return "host-" + hostID.uuidString();
}

void TermVaultStore::saveSecret(const std::string& secret, const TermUUID& hostID) {
    const std::string trimmed = detail::trimNewlines(secret);
    if (trimmed.empty()) {
        vornkit::VornKeychainStore::remove(keychainService, keychainAccount(hostID));
        return;
    }
    try {
        vornkit::VornKeychainStore::save(trimmed, keychainService, keychainAccount(hostID));
    } catch (const vornkit::VornKeychainError& error) {
        throw TermKeychainError(error.domain(), error.status(), error.what());
    }
}

std::optional<std::string> TermVaultStore::loadSecret(const TermUUID& hostID) {
    return vornkit::VornKeychainStore::load(keychainService, keychainAccount(hostID));
}

void TermVaultStore::deleteSecret(const TermUUID& hostID) {
    vornkit::VornKeychainStore::remove(keychainService, keychainAccount(hostID));
}

std::vector<CommandSnippet> TermVaultStore::defaultStarterSnippets() {
    return CommandSnippet::starterSnippets();
}

} // namespace vornterm

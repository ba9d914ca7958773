// The application log: file format, rotation, read-back, export, shared loggers and failures.
#include "kit/log/VornAppLogger.h"
#include "kit/log/VornFileRevealer.h"
#include "kit/log/VornUUID.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vornkit;

namespace {

// Tests VornAppLogger through its public calls and by reading the files it writes into a fresh
// temporary directory for each test. readFile and readLines read the files raw or line by line.
// makeLogger fixes the version at 2.4.1 and the build at 417. RecordingSystemLog and
// RecordingRevealer capture what the logger hands to its system log and file revealer. The tests
// cover the JSON line format, redaction, limit clamping, file modes, rotation, read-back, export,
// clearing, write failures, concurrent writers, shared per-name loggers and revealing the file.
class TempDir {
public:
    // mkdtemp replaces the six X characters in the writable buffer and creates the directory with
    // mode 0700.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vornlog-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    // The error_code overload keeps cleanup from throwing inside a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Binary mode keeps bytes as written, so the trailing-newline check sees the file's real last
// byte.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// getline drops each newline. A blank line comes back as an empty string, and a last line without
// a newline still counts.
std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lambda captures the strings by value, so the provider stays valid after the arguments are
// gone.
VornAppLogger::VersionProvider fixedVersion(std::string version, std::string build) {
    return [=] { return VornAppVersion{version, build}; };
}

// Defaults are 1 MiB per file and five rotated files, large enough that most tests never rotate.
std::unique_ptr<VornAppLogger> makeLogger(const fs::path& dir, std::uint64_t maxBytes = 1 << 20,
                                          int rotated = 5) {
    auto logger = std::make_unique<VornAppLogger>("VornTerm", dir, maxBytes, rotated,
                                                  fixedVersion("2.4.1", "417"));
    logger->setSystemLog(nullptr);
    return logger;
}

// Keeps every write in order, so a test can compare level, category and message with what went to
// the file.
struct RecordingSystemLog : VornSystemLog {
    struct Line {
        VornLogLevel level;
        std::string category;
        std::string message;
    };
    std::vector<Line> lines;
    void write(VornLogLevel level, const std::string& category,
               const std::string& message) override {
        lines.push_back({level, category, message});
    }
};

TEST(VornAppLogger, writesOneCompactSortedJSONObjectPerLine) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    logger->info("Vault saved", "vault");
    // Non-ASCII text, quotes and a newline in one message. Finding exactly two lines below shows
    // the newline was escaped inside the JSON.
    logger->error("Bağlantı koptu \"quoted\"\nsecond line", "ssh");

    EXPECT_EQ(logger->currentLogFileURL(), dir.path() / "vornterm.log");
    const std::string contents = readFile(logger->currentLogFileURL());
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ(contents.back(), '\n');
    const auto lines = readLines(logger->currentLogFileURL());
    ASSERT_EQ(lines.size(), 2u);

    // Rebuild the expected line from the generated id and time: this pins the key order, the
    // compact form and every other value.
    const auto first = nlohmann::json::parse(lines[0]);
    // id and timestamp vary from run to run, so they are read back and spliced into the expected
    // text. Keys appear in alphabetical order.
    const std::string id = first["id"];
    const std::string timestamp = first["timestamp"];
    EXPECT_EQ(lines[0], R"({"build":"417","category":"vault","id":")" + id +
                            R"(","level":"info","message":"Vault saved","timestamp":")" +
                            timestamp + R"(","version":"2.4.1"})");
    EXPECT_TRUE(isCanonicalUUID(id));
    // No lowercase hex letters, so the id is written in upper case.
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;
    // 2025-01-31T08:15:02.123Z
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    ASSERT_EQ(timestamp.size(), shape.size()) << timestamp;
    // Each d must be a digit and every other character must match exactly.
    for (std::size_t i = 0; i < shape.size(); ++i) {
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(timestamp[i]))
                                    : timestamp[i] == shape[i])
            << timestamp;
    }

    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["message"], "Bağlantı koptu \"quoted\"\nsecond line");
    EXPECT_EQ(second["level"], "error");
    EXPECT_NE(second["id"], first["id"]);
}

TEST(VornAppLogger, secretsReachNeitherTheFileNorTheSystemLog) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    auto mirror = std::make_shared<RecordingSystemLog>();
    logger->setSystemLog(mirror);

    // Both the password value and the key-shaped token are rewritten before storing. The mirror
    // receives the same redacted text.
    logger->warn("login with password=hunter2 and sk-abcdefghijklmnop", "keychain");

    const std::string expected = "login with password=[REDACTED] and [REDACTED_KEY]";
    const auto entries = logger->recentEntries(10, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, expected);
    EXPECT_EQ(readFile(logger->currentLogFileURL()).find("hunter2"), std::string::npos);
    ASSERT_EQ(mirror->lines.size(), 1u);
    EXPECT_EQ(mirror->lines[0].level, VornLogLevel::warn);
    EXPECT_EQ(mirror->lines[0].category, "keychain");
    EXPECT_EQ(mirror->lines[0].message, expected);
}

TEST(VornAppLogger, constructorClampsLimitsAndCreatesNoFile) {
    struct Case {
        std::uint64_t maxBytes;
        int rotated;
        std::uint64_t expectedBytes;
        int expectedRotated;
    };
    // maxBytes below 4096 is raised to 4096 and rotated below 1 is raised to 1. For example, {100,
    // 0} gives 4096 and 1, while 4097 is kept.
    const Case cases[] = {
        {100, 0, 4096, 1}, {4096, -3, 4096, 1}, {4097, 1, 4097, 1}, {1 << 20, 2, 1 << 20, 2}};
    TempDir dir;
    for (const auto& c : cases) {
        VornAppLogger logger("VornTerm", dir.path() / "logs", c.maxBytes, c.rotated);
        EXPECT_EQ(logger.maxFileBytes(), c.expectedBytes);
        EXPECT_EQ(logger.maxRotatedFiles(), c.expectedRotated);
    }
    // Construction alone creates neither the directory nor a file.
    EXPECT_FALSE(fs::exists(dir.path() / "logs"));
}

// Log lines name hosts and users: the files are the owner's alone, whatever the umask, and a mode
// the owner chose stays while entries are appended.
TEST(VornAppLogger, filesAreOwnerOnlyInAnOwnerOnlyDirectory) {
    const auto modeOf = [](const fs::path& path) {
        struct stat info {};
        // & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type. 0
        // marks a stat failure.
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    TempDir dir;
    // Under umask 022 plain creation would give 0755 and 0644, so the 0700 and 0600 below come
    // from the logger itself. The mask is restored before the first ASSERT.
    const mode_t previous = umask(022);
    auto logger = makeLogger(dir.path() / "Marowen" / "logs", 4096, 1);
    logger->info("first", "pty");
    // The missing parent and the logs directory are both created owner-only.
    EXPECT_EQ(modeOf(dir.path() / "Marowen"), 0700u);
    EXPECT_EQ(modeOf(dir.path() / "Marowen" / "logs"), 0700u);
    EXPECT_EQ(modeOf(logger->currentLogFileURL()), 0600u);
    // Sets owner read and write by hand; the mode must survive another append.
    chmod(logger->currentLogFileURL().c_str(), 0400 | 0200);
    logger->info("second", "pty");
    EXPECT_EQ(modeOf(logger->currentLogFileURL()), 0600u);
    // Each line is well over 150 bytes, so 60 of them pass the 4096-byte limit and force a
    // rotation.
    for (int i = 0; i < 60; ++i) { // past the size limit: a fresh current file after rotation
        logger->info("entry " + std::string(150, 'x'), "pty");
    }
    umask(previous);
    ASSERT_TRUE(fs::exists(logger->rotatedFileURL(1)));
    EXPECT_EQ(modeOf(logger->rotatedFileURL(1)), 0600u);
    EXPECT_EQ(modeOf(logger->currentLogFileURL()), 0600u);
}

TEST(VornAppLogger, rotationKeepsTwoOlderFilesAndNeverMakesAThird) {
    TempDir dir;
    auto logger = makeLogger(dir.path(), 100, 2); // raised to 4096
    const std::string padding(150, 'x');
    // Checking .3 after every write shows the limit of two holds at every step, not just at the
    // end.
    for (int i = 0; i < 200; ++i) {
        logger->info("entry " + std::to_string(i) + " " + padding, "pty");
        ASSERT_FALSE(fs::exists(logger->rotatedFileURL(3))) << "after entry " << i;
    }
    ASSERT_TRUE(fs::exists(logger->currentLogFileURL()));
    ASSERT_TRUE(fs::exists(logger->rotatedFileURL(1)));
    ASSERT_TRUE(fs::exists(logger->rotatedFileURL(2)));

    // The size test comes before each write, so a file may pass the limit by one entry only.
    const std::size_t lineSize = readLines(logger->currentLogFileURL()).front().size() + 1;
    for (int i : {1, 2}) {
        const auto size = fs::file_size(logger->rotatedFileURL(i));
        EXPECT_GE(size, 4096u);
        EXPECT_LT(size, 4096u + lineSize + 8);
    }

    // Entries run oldest to newest from .2 through .1 to the current file, without gaps.
    auto numbers = [](const fs::path& file) {
        std::vector<int> out;
        for (const auto& line : readLines(file)) {
            const auto message = nlohmann::json::parse(line)["message"].get<std::string>();
            out.push_back(std::stoi(message.substr(6)));
        }
        return out;
    };
    // Joined oldest to newest, the numbers must run consecutively up to 199: nothing kept was lost
    // or reordered.
    std::vector<int> all;
    for (const auto& file :
         {logger->rotatedFileURL(2), logger->rotatedFileURL(1), logger->currentLogFileURL()}) {
        const auto part = numbers(file);
        all.insert(all.end(), part.begin(), part.end());
    }
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), 199);
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i], all[i - 1] + 1);
    }
}

TEST(VornAppLogger, singleRotatedFileIsReplacedInPlace) {
    TempDir dir;
    auto logger = makeLogger(dir.path(), 4096, 0); // raised to 1
    for (int i = 0; i < 100; ++i) {
        logger->info("entry " + std::to_string(i) + std::string(150, 'y'), "pty");
    }
    // With one rotated file allowed, each rotation overwrites .1 and never shifts it on to .2.
    EXPECT_TRUE(fs::exists(logger->rotatedFileURL(1)));
    EXPECT_FALSE(fs::exists(logger->rotatedFileURL(2)));
}

TEST(VornAppLogger, readBackFiltersByLevelNewestFirstAndSkipsBadLines) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    // Writes info 0, error 0, info 1, and so on through error 3 and info 4: five info and four
    // error entries, interleaved.
    for (int i = 0; i < 5; ++i) {
        logger->info("info " + std::to_string(i), "vault");
        if (i < 4) {
            logger->error("error " + std::to_string(i), "ssh");
        }
    }
    {
        // A torn line, a line missing a key and a line with an unknown level.
        std::ofstream out(logger->currentLogFileURL(), std::ios::app);
        // The second line lacks only timestamp, and the final extra newline adds a blank line that
        // must be skipped as well.
        out << "{\"build\":\"1\",\"category\":\"x\",\"id\n"
            << R"({"build":"1","category":"x","id":"A","level":"error","message":"m","version":"1"})"
            << "\n"
            << R"({"build":"1","category":"x","id":"A","level":"fatal","message":"m","timestamp":"t","version":"1"})"
            << "\n\n";
    }
    // Appending after the bad lines must still give a readable entry.
    logger->warn("warn after corruption", "tunnel");

    auto messages = [](const std::vector<VornLogEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            out.push_back(e.message);
        }
        return out;
    };
    // The level acts as a minimum. error keeps only errors, while warn keeps the warning and the
    // errors, newest first.
    EXPECT_EQ(messages(logger->recentEntries(3, VornLogLevel::error)),
              (std::vector<std::string>{"error 3", "error 2", "error 1"}));
    EXPECT_EQ(messages(logger->recentEntries(3, VornLogLevel::warn)),
              (std::vector<std::string>{"warn after corruption", "error 3", "error 2"}));
    // 10 = 5 info + 4 error + 1 warn, with nothing from the bad lines. The oldest entry, info 0,
    // comes last.
    const auto all = logger->recentEntries(100, VornLogLevel::debug);
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(all.back().message, "info 0");
    EXPECT_EQ(all.back().version, "2.4.1");
    EXPECT_EQ(all.back().build, "417");
    // A count of zero returns nothing, even though entries exist.
    EXPECT_TRUE(logger->recentEntries(0, VornLogLevel::debug).empty());
}

TEST(VornAppLogger, readBackOfAMissingFileIsEmpty) {
    TempDir dir;
    // The never directory is never created, so read-back and export find no file.
    auto logger = makeLogger(dir.path() / "never");
    EXPECT_TRUE(logger->recentEntries(10, VornLogLevel::debug).empty());
    EXPECT_EQ(logger->exportPlainText(10, VornLogLevel::debug), "");
}

TEST(VornAppLogger, exportRendersOldestFirstWithoutTrailingLineFeed) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    {
        std::ofstream out(logger->currentLogFileURL());
        // Lines written by hand with chosen ids, times and versions allow an exact compare. Export
        // shows each entry's own version, not the logger's 2.4.1.
        out << VornLogEntry{"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1",
                            "2025-01-31T08:15:02.123Z",
                            VornLogLevel::info,
                            "vault",
                            "text",
                            "1.0.0",
                            "100"}
                   .toJSONLine()
            << "\n"
            << VornLogEntry{"1A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1",
                            "2025-01-31T08:15:03.000Z",
                            VornLogLevel::error,
                            "ssh",
                            "boom",
                            "1.0.1",
                            "101"}
                   .toJSONLine()
            << "\n";
    }
    // Oldest first, joined by newlines with none at the end. The format is [timestamp] [LEVEL]
    // [vversion#build] [category] message.
    EXPECT_EQ(logger->exportPlainText(10, VornLogLevel::debug),
              "[2025-01-31T08:15:02.123Z] [INFO] [v1.0.0#100] [vault] text\n"
              "[2025-01-31T08:15:03.000Z] [ERROR] [v1.0.1#101] [ssh] boom");
    // A count of 1 keeps only the newest entry.
    EXPECT_EQ(logger->exportPlainText(1, VornLogLevel::debug),
              "[2025-01-31T08:15:03.000Z] [ERROR] [v1.0.1#101] [ssh] boom");
}

TEST(VornAppLogger, versionFallsBackWhenTheApplicationDeclaredNone) {
    TempDir dir;
    // With no version provider, entries carry version 1.0.0 and build 100.
    VornAppLogger logger("VornTerm", dir.path(), 1 << 20, 5);
    logger.setSystemLog(nullptr);
    logger.info("start", "lifecycle");
    const auto entries = logger.recentEntries(1, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, "1.0.0");
    EXPECT_EQ(entries[0].build, "100");
}

TEST(VornAppLogger, clearRemovesCurrentAndRotatedFilesOnly) {
    TempDir dir;
    auto logger = makeLogger(dir.path(), 4096, 2);
    for (int i = 0; i < 60; ++i) {
        logger->info(std::string(150, 'z'), "pty");
    }
    // An unrelated file in the same directory that clear must leave alone.
    std::ofstream(dir.path() / "keep.txt") << "other";
    ASSERT_TRUE(fs::exists(logger->rotatedFileURL(2)));
    logger->clear();
    EXPECT_FALSE(fs::exists(logger->currentLogFileURL()));
    EXPECT_FALSE(fs::exists(logger->rotatedFileURL(1)));
    EXPECT_FALSE(fs::exists(logger->rotatedFileURL(2)));
    EXPECT_TRUE(fs::exists(dir.path() / "keep.txt"));
    logger->clear(); // nothing left: still quiet
    // Logging after clear starts a new current file that holds only this entry.
    logger->info("after clear", "pty");
    EXPECT_EQ(logger->recentEntries(10, VornLogLevel::debug).size(), 1u);
}

TEST(VornAppLogger, writeFailureGoesToStandardErrorAndLogIsNotThrown) {
    TempDir dir;
    // A regular file where a directory is needed makes creating the log directory fail with
    // ENOTDIR.
    std::ofstream(dir.path() / "plain-file") << "x";
    VornAppLogger logger("Test App", dir.path() / "plain-file" / "logs", 4096, 2);
    logger.setSystemLog(nullptr);
    testing::internal::CaptureStderr();
    logger.error("lost", "vault");
    const std::string err = testing::internal::GetCapturedStderr();
    // The stderr line is the logger's name in brackets followed by the reason. Nothing is thrown
    // and nothing is written.
    EXPECT_EQ(err, "[VornAppLogger:Test App] write failed: Not a directory\n");
    EXPECT_TRUE(logger.recentEntries(10, VornLogLevel::debug).empty());
}

TEST(VornAppLogger, concurrentWritersProduceWholeLines) {
    TempDir dir;
    auto logger = makeLogger(dir.path());
    std::vector<std::thread> threads;
    // Four threads of 50 lines each must give 200 whole lines, none split or merged, and every
    // line must parse back.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 50; ++i) {
                logger->debug("thread " + std::to_string(t) + " line " + std::to_string(i), "pty");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto lines = readLines(logger->currentLogFileURL());
    EXPECT_EQ(lines.size(), 200u);
    EXPECT_EQ(logger->recentEntries(1000, VornLogLevel::debug).size(), 200u);
}

TEST(VornAppLogger, sharedLoggersAreOnePerNameWithTheirOwnFiles) {
    TempDir dir;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv below may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);

    // The first call for a name fixes its version provider. The later call without one returns the
    // same object, which still reports 9.9.
    auto first = VornAppLogger::shared("Vorn Term", fixedVersion("9.9", "9"));
    auto again = VornAppLogger::shared("Vorn Term");
    auto other = VornAppLogger::shared("VornTerm");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Paths are built from XDG_DATA_HOME, a fixed parent directory, the name as given and a file
    // name derived from it. Spaces become hyphens and letters become lower case.
    EXPECT_EQ(first->currentLogFileURL(),
              dir.path() / "Marowen" / "Vorn Term" / "logs" / "vorn-term.log");
    EXPECT_EQ(other->currentLogFileURL(),
              dir.path() / "Marowen" / "VornTerm" / "logs" / "vornterm.log");
    // Shared loggers use 2 MiB files and keep five rotated files.
    EXPECT_EQ(first->maxFileBytes(), 2097152u);
    EXPECT_EQ(first->maxRotatedFiles(), 5);

    // Both handles are one object, so this setting also applies to again.
    first->setSystemLog(nullptr);
    again->info("via the second handle", "lifecycle");
    const auto entries = first->recentEntries(1, VornLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, "9.9");
    first->clear();
    other->clear();

    // Restores the variable, or removes it if it was unset, so later tests see the original
    // environment.
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

// Records each request as text. fileManagerAvailable decides whether showing the selected file
// succeeds, while opening a folder always succeeds.
struct RecordingRevealer : VornFileRevealer {
    bool fileManagerAvailable = true;
    std::vector<std::string> calls;
    bool showItemSelected(const fs::path& file) override {
        calls.push_back("show " + file.string());
        return fileManagerAvailable;
    }
    bool openFolder(const fs::path& folder) override {
        calls.push_back("open " + folder.string());
        return true;
    }
};

TEST(VornAppLogger, revealShowsTheFileOrFallsBackToTheFolder) {
    TempDir dir;
    auto logger = makeLogger(dir.path() / "logs");
    auto revealer = std::make_shared<RecordingRevealer>();
    // The revealer is process-wide, so it is set back to null before the test ends.
    VornFileRevealer::setShared(revealer);
    const std::string folder = (dir.path() / "logs").string();
    const std::string file = logger->currentLogFileURL().string();

    logger->revealInFinder(); // no file yet: the folder is created and opened
    EXPECT_TRUE(fs::is_directory(dir.path() / "logs"));
    logger->info("x", "vault");
    // Once the file exists, the revealer is asked to show it selected.
    logger->revealInFinder();
    revealer->fileManagerAvailable = false;
    // The show fails here, so the logger falls back to opening the folder. This gives the second
    // show call and the final open.
    logger->revealInFinder();
    VornFileRevealer::setShared(nullptr);
    logger->revealInFinder(); // nobody to ask: nothing happens

    EXPECT_EQ(revealer->calls, (std::vector<std::string>{"open " + folder, "show " + file,
                                                         "show " + file, "open " + folder}));
}

} // namespace

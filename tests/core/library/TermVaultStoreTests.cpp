// The vault store: file location, strict loading, durable atomic saving, preservation of
// undecodable files, a SIGKILL crash test, and host secrets in the keyring.
#include "core/library/TermVaultStore.h"
#include "kit/keyring/VornKeychainStore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied minus the bus address into the spawned child of the
// unreachable-service test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vornterm::CommandSnippet;
using vornterm::SSHHostColorTag;
using vornterm::SSHHostProfile;
using vornterm::SSHTunnelKind;
using vornterm::SSHTunnelRule;
using vornterm::TerminalCursorStyle;
using vornterm::TermKeychainError;
using vornterm::TermSettings;
using vornterm::TermUUID;
using vornterm::TermVaultPayload;
using vornterm::TermVaultStore;

// The fields hold spaces, a tilde path, non-ASCII tags, quotes, slashes and a newline, so the
// round trips cover escaping. The index varies the name, host, port and one flag, so hosts differ.
SSHHostProfile sampleHost(int index) {
    return SSHHostProfile(TermUUID::generate(), "Web " + std::to_string(index),
                          "web" + std::to_string(index) + ".example.com", 22 + index, "deploy",
                          "~/My Keys/id_ed25519", "bastion@jump:2222,inner", "Production",
                          {"prod", "t\u00FCrk\u00E7e"}, index % 2 == 0, 30,
                          SSHHostColorTag::emerald, "notes with \"quotes\" and /slashes/\n", true);
}

// hostCount must be at least 2, because the two tunnels refer to hosts[0] and hosts[1]. A custom
// snippet follows the starter ones, and the settings are non-default, including a fractional font
// size, so a load that returned defaults cannot compare equal.
TermVaultPayload samplePayload(int hostCount = 2) {
    TermVaultPayload payload;
    for (int i = 0; i < hostCount; ++i) {
        payload.hosts.push_back(sampleHost(i));
    }
    payload.tunnels = {
        SSHTunnelRule(TermUUID::generate(), "Postgres", payload.hosts[0].id, SSHTunnelKind::local,
                      "127.0.0.1", 5432, "db.internal", 5432, true),
        SSHTunnelRule(TermUUID::generate(), "SOCKS", payload.hosts[1].id,
                      SSHTunnelKind::dynamicSOCKS5, "0.0.0.0", 1080, "", 0, false),
    };
    payload.snippets = CommandSnippet::starterSnippets();
    payload.snippets.emplace_back(TermUUID::generate(), "Mine", "Custom", "echo {{ who }}", "",
                                  false);
    payload.settings =
        TermSettings("/bin/bash", 15.5, 12000, TerminalCursorStyle::underline, false, true, false);
    return payload;
}

// The default payload, whose snippet identifiers are fresh on every load.
bool isDefaultPayload(const TermVaultPayload& payload) {
    // Copies the loaded snippet ids into the expected payload so only ids are ignored. The size
    // check first keeps the indexing in range.
    auto expected = TermVaultPayload::defaultPayload();
    if (payload.snippets.size() != expected.snippets.size()) {
        return false;
    }
    for (std::size_t i = 0; i < expected.snippets.size(); ++i) {
        expected.snippets[i].id = payload.snippets[i].id;
    }
    return payload == expected;
}

// Reads the whole file as bytes; a missing file reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream truncates, writes and closes within this one statement, so the bytes are on
// disk before the next line runs.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorted, so listings compare regardless of directory order. Hidden temporary files beginning with
// '.' are listed too.
std::vector<std::string> directoryListing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own new directory under the system temp directory, and TearDown deletes it
// whatever the test left.
class VaultStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vornterm-vault-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer, so pattern then holds the created
        // path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

TEST_F(VaultStoreTest, defaultLocationFollowsXDGDataHome) {
    // Saved so the variable can be restored. When it was unset to begin with, it stays unset after
    // the unsetenv below.
    const char* savedXDG = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedXDG ? savedXDG : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";

    // An absolute XDG_DATA_HOME is used as the data root. A relative one is ignored like an unset
    // one, falling back to HOME's .local/share with the same two subdirectories.
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(TermVaultStore().vaultFileURL(), "/data/home/Marowen/VornTerm/vault.json");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(TermVaultStore().baseDirectory(), fs::path(home) / ".local/share/Marowen/VornTerm");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(TermVaultStore().baseDirectory(), fs::path(home) / ".local/share/Marowen/VornTerm");

    if (savedXDG) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
    // An explicit base directory replaces the whole lookup, and the file name is still vault.json.
    EXPECT_EQ(TermVaultStore(root() / "x").vaultFileURL(), root() / "x" / "vault.json");
}

// A missing vault yields the default payload, schema version 1 with six snippets, and load creates
// no directory.
TEST_F(VaultStoreTest, loadWithoutFileGivesTheDefaultAndCreatesNothing) {
    TermVaultStore store(root() / "not" / "there");
    const auto payload = store.load();
    EXPECT_TRUE(isDefaultPayload(payload));
    EXPECT_EQ(payload.schemaVersion, 1);
    EXPECT_EQ(payload.snippets.size(), 6u);
    EXPECT_FALSE(fs::exists(root() / "not"));
}

// Save creates the missing parent directories. The listing shows no temporary file is left beside
// the vault.
TEST_F(VaultStoreTest, firstSaveCreatesTheDirectoryAndRoundTrips) {
    TermVaultStore store(root() / "deep" / "er");
    const auto payload = samplePayload();
    store.save(payload);
    EXPECT_EQ(store.load(), payload);
    EXPECT_EQ(directoryListing(root() / "deep" / "er"), std::vector<std::string>{"vault.json"});

    auto changed = payload;
    changed.hosts.pop_back();
    // Assigning the field bypasses the constructor's clamp, and the value survives save and load
    // unchanged.
    changed.settings.fontSize = 40; // direct writes are stored as they are
    store.save(changed);
    // A new store instance reads from disk, so this checks the file rather than any state held by
    // the first store.
    EXPECT_EQ(TermVaultStore(root() / "deep" / "er").load(), changed);
}

// Object keys on disk appear in ascending order at every level, one member per line.
void expectSortedKeys(const nlohmann::ordered_json& value, const std::string& where) {
    // ordered_json keeps the file's member order. The check is strict, so a repeated key fails as
    // well as one out of order.
    if (value.is_object()) {
        std::string previous;
        for (const auto& [key, member] : value.items()) {
            EXPECT_LT(previous, key) << "in " << where;
            previous = key;
            expectSortedKeys(member, where + "." + key);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            expectSortedKeys(value[i], where + "[" + std::to_string(i) + "]");
        }
    }
}

// The vault is written with two-space indentation and keys sorted at every level.
TEST_F(VaultStoreTest, writesPrettyPrintedSortedKeys) {
    TermVaultStore store(root());
    store.save(samplePayload());
    const std::string text = readFile(store.vaultFileURL());

    const auto onDisk = nlohmann::ordered_json::parse(text);
    std::vector<std::string> topLevel;
    for (const auto& [key, member] : onDisk.items()) {
        topLevel.push_back(key);
    }
    EXPECT_EQ(topLevel, (std::vector<std::string>{"hosts", "schemaVersion", "settings", "snippets",
                                                  "tunnels"}));
    expectSortedKeys(onDisk, "$");
    // A top-level key stands two spaces in, and a host field six: inside an object, inside the
    // hosts array, inside the root.
    EXPECT_NE(text.find("\n  \"hosts\": [\n"), std::string::npos);
    EXPECT_NE(text.find("\n      \"colorTag\": \"emerald\",\n"), std::string::npos);
    // The fractional size is written as 15.5, not as a long decimal expansion.
    EXPECT_NE(text.find("\"fontSize\": 15.5"), std::string::npos);
}

// Decoded values are not validated against the ranges or rules of construction, and an unknown
// top-level key is ignored rather than refused.
TEST_F(VaultStoreTest, loadKeepsDecodedValuesAsTheyAre) {
    TermVaultStore store(root());
    auto json = samplePayload().toJSON();
    json["schemaVersion"] = 7;
    json["settings"]["fontSize"] = 40;
    json["settings"]["scrollbackLines"] = 1;
    json["hosts"][0]["port"] = 0; // not re-validated
    json["unknownKey"] = {1, 2, 3};
    writeFile(store.vaultFileURL(), json.dump());

    const auto payload = store.load();
    EXPECT_EQ(payload.schemaVersion, 7);
    EXPECT_EQ(payload.settings.fontSize, 40.0);
    EXPECT_EQ(payload.settings.scrollbackLines, 1);
    EXPECT_EQ(payload.hosts[0].port, 0);
}

TEST_F(VaultStoreTest, oneBadKeyAnywhereGivesTheDefaultAndLeavesTheFile) {
    const auto valid = samplePayload().toJSON();
    using Edit = std::function<void(nlohmann::json&)>;
    // Each edit breaks exactly one key of an otherwise valid vault. A missing, mistyped or unknown
    // value at any depth must make the whole load give the default.
    const std::pair<const char*, Edit> edits[] = {
        {"schemaVersion missing", [](auto& j) { j.erase("schemaVersion"); }},
        {"schemaVersion as text", [](auto& j) { j["schemaVersion"] = "1"; }},
        {"hosts missing", [](auto& j) { j.erase("hosts"); }},
        {"hosts not an array", [](auto& j) { j["hosts"] = nlohmann::json::object(); }},
        {"first host lacks notes", [](auto& j) { j["hosts"][0].erase("notes"); }},
        {"host port as text", [](auto& j) { j["hosts"][1]["port"] = "22"; }},
        {"host tag not a string", [](auto& j) { j["hosts"][0]["tags"][1] = 1; }},
        {"unknown colour tag", [](auto& j) { j["hosts"][0]["colorTag"] = "pink"; }},
        {"host id not a UUID", [](auto& j) { j["hosts"][0]["id"] = "x"; }},
        {"tunnels missing", [](auto& j) { j.erase("tunnels"); }},
        {"unknown tunnel kind", [](auto& j) { j["tunnels"][0]["kind"] = "LOCAL"; }},
        {"tunnel lacks autoReconnect", [](auto& j) { j["tunnels"][1].erase("autoReconnect"); }},
        {"snippets missing", [](auto& j) { j.erase("snippets"); }},
        {"snippet flag as text", [](auto& j) { j["snippets"][0]["autoExecute"] = "true"; }},
        {"snippet lacks template", [](auto& j) { j["snippets"][6].erase("template"); }},
        {"settings missing", [](auto& j) { j.erase("settings"); }},
        {"settings lacks startInMenuBarOnly",
         [](auto& j) { j["settings"].erase("startInMenuBarOnly"); }},
        {"capitalised cursor style", [](auto& j) { j["settings"]["cursorStyle"] = "Block"; }},
        {"fractional scrollback", [](auto& j) { j["settings"]["scrollbackLines"] = 5000.5; }},
        {"document is an array", [](auto& j) { j = nlohmann::json::array({j}); }},
    };
    TermVaultStore store(root());
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // A fresh copy per edit, so each case carries only its own fault.
        auto json = valid;
        edit(json);
        // Pretty-printed, so the byte comparison below also proves load did not rewrite the file
        // in another layout.
        const std::string bytes = json.dump(2);
        writeFile(store.vaultFileURL(), bytes);
        EXPECT_TRUE(isDefaultPayload(store.load()));
        EXPECT_EQ(readFile(store.vaultFileURL()), bytes);
    }
    // Syntactically broken documents follow: empty, a lone brace, plain text, the valid document
    // cut in half, and a string holding a byte that is not UTF-8.
    for (const std::string& bytes :
         {std::string(), std::string("{"), std::string("not json"),
          valid.dump().substr(0, valid.dump().size() / 2), std::string("{\"hosts\": \"\xFF\"}")}) {
        writeFile(store.vaultFileURL(), bytes);
        EXPECT_TRUE(isDefaultPayload(store.load()));
        EXPECT_EQ(readFile(store.vaultFileURL()), bytes);
    }
    // Failed loads create no aside or temporary files.
    EXPECT_EQ(directoryListing(root()), std::vector<std::string>{"vault.json"});
}

// A save never overwrites a vault that does not decode. It first moves it to vault.corrupt-<UTC
// date>T<time>Z.json, then writes the new one.
TEST_F(VaultStoreTest, saveMovesAnUndecodableVaultAsideInsteadOfReplacingIt) {
    TermVaultStore store(root());
    const std::string damaged = "{\"hosts\": [ truncated by a crash";
    writeFile(store.vaultFileURL(), damaged);
    EXPECT_TRUE(isDefaultPayload(store.load()));

    const auto payload = samplePayload();
    store.save(payload);
    EXPECT_EQ(store.load(), payload);

    const std::regex corruptName(R"(vault\.corrupt-\d{8}T\d{6}Z\.json)");
    auto names = directoryListing(root());
    ASSERT_EQ(names.size(), 2u);
    // "vault.corrupt-" sorts before "vault.json", so the preserved copy is first.
    EXPECT_TRUE(std::regex_match(names[0], corruptName)) << names[0];
    EXPECT_EQ(readFile(root() / names[0]), damaged);

    // A second damaged file in the same second gets its own name; a good vault is not moved.
    writeFile(store.vaultFileURL(), "second damage");
    // The damaged file is checked at save time, with no load before it. The second save finds the
    // good vault the first one wrote and replaces it, so only one more aside file appears.
    store.save(payload);
    store.save(payload);
    names = directoryListing(root());
    ASSERT_EQ(names.size(), 3u);
    // A multiset, because the order of two aside names from the same second is not fixed.
    std::multiset<std::string> preserved = {readFile(root() / names[0]),
                                            readFile(root() / names[1])};
    EXPECT_EQ(preserved, (std::multiset<std::string>{damaged, "second damage"}));
}

// A regular file stands where a directory is needed, so creating the directories fails and save
// throws before touching that file.
TEST_F(VaultStoreTest, saveFailsWhenTheDirectoryCannotBeCreated) {
    writeFile(root() / "file", "a regular file");
    TermVaultStore store(root() / "file" / "VornTerm");
    EXPECT_THROW(store.save(samplePayload()), fs::filesystem_error);
    EXPECT_EQ(readFile(root() / "file"), "a regular file");
}

// A write that fails half way (here: the file size limit, which stops root too, as a full disk
// would) throws and leaves the previous vault and no temporary file behind.
TEST_F(VaultStoreTest, failedWriteThrowsAndKeepsTheOldVault) {
    TermVaultStore store(root());
    const auto old = samplePayload();
    store.save(old);
    const std::string oldBytes = readFile(store.vaultFileURL());

    // The child gets its own file-size limit, so the limit never reaches the test process. It
    // reports with exit codes 0 for the expected EFBIG, 2 for another error, and 1 for no error.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // A 50-host payload is larger than the 4096-byte limit, so the write fails part way.
            store.save(samplePayload(50));
        } catch (const fs::filesystem_error& error) {
            _exit(error.code().value() == EFBIG ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: save did not throw, 2: unexpected error";
    EXPECT_EQ(readFile(store.vaultFileURL()), oldBytes);
    EXPECT_EQ(store.load(), old);
    // The failed write left no temporary file beside the old vault.
    EXPECT_EQ(directoryListing(root()), std::vector<std::string>{"vault.json"});
}

TEST_F(VaultStoreTest, saveIntoAReadOnlyDirectoryThrows) {
    // Permission bits do not stop root, so this case would not fail there.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes through permission bits; failedWriteThrowsAndKeepsTheOldVault "
                        "covers a failing write";
    }
    TermVaultStore store(root());
    store.save(samplePayload());
    const std::string oldBytes = readFile(store.vaultFileURL());
    // Read and search but no write on the directory, so no file can be created or renamed in it.
    fs::permissions(root(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(store.save(samplePayload(3)), fs::filesystem_error);
    // Restored before the checks so the read and TearDown's removal work.
    fs::permissions(root(), fs::perms::owner_all);
    EXPECT_EQ(readFile(store.vaultFileURL()), oldBytes);
}

// Keeps the permission and special bits. A failed stat gives 0, which matches none of the expected
// modes.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Hosts, users, key paths and notes are the owner's alone, whatever the umask; a mode the owner
// chose stays through later saves.
TEST_F(VaultStoreTest, theVaultIsOwnerOnlyAndKeepsAModeItsOwnerChose) {
    // One umask case. chosen is an optional chmod applied between the first and second save.
    struct Case {
        const char* name;
        mode_t umask;
        std::optional<mode_t> chosen; // chmod after the first save
        mode_t expected;
    };
    const Case cases[] = {
        {"new under umask 022", 022, std::nullopt, 0600},
        {"new under umask 0", 0, std::nullopt, 0600},
        {"owner's chmod 600 under umask 022", 022, 0600, 0600},
        {"owner's chmod 640", 022, 0640, 0640},
        {"owner's chmod 400", 0, 0400, 0400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate base per case, two levels deep, so both directories that save creates are
        // checked for 0700.
        const fs::path base = root() / c.name / "Marowen" / "VornTerm";
        // umask returns the old mask, which is restored once both saves are done.
        const mode_t previous = umask(c.umask);
        TermVaultStore store(base);
        store.save(samplePayload());
        if (c.chosen) {
            ASSERT_EQ(chmod(store.vaultFileURL().c_str(), *c.chosen), 0);
        }
        // The second save must keep the mode set after the first; with chmod 400 the file is
        // replaced even though the owner cannot write it.
        store.save(samplePayload(3));
        umask(previous);
        EXPECT_EQ(modeOf(store.vaultFileURL()), c.expected);
        EXPECT_EQ(modeOf(base), 0700u);
        EXPECT_EQ(modeOf(base.parent_path()), 0700u);
        EXPECT_EQ(store.load().hosts.size(), 3u);
    }
    // A directory that already exists keeps its mode.
    fs::create_directories(root() / "shared");
    // A directory made beforehand, given 0750, which a save must leave as it is.
    chmod((root() / "shared").c_str(), 0750);
    TermVaultStore store(root() / "shared");
    store.save(samplePayload());
    EXPECT_EQ(modeOf(root() / "shared"), 0750u);
}

// A vault that could not be read at start (a sync tool replacing it) reads fine again by the time
// the defaults shown meanwhile are saved: it is moved aside, never replaced unseen.
TEST_F(VaultStoreTest, aVaultUnreadAtLoadIsMovedAsideBeforeTheFirstSave) {
    // Covers a vault that failed to load but has become readable again by the time the defaults
    // are saved. save moves it to vault.unread-<stamp>.json instead of replacing it, because the
    // store's last load did not see its contents.
    TermVaultStore store(root());
    const auto library = samplePayload(4);
    store.save(library);
    const std::string libraryBytes = readFile(store.vaultFileURL());

    writeFile(store.vaultFileURL(), "{ half written by a sync tool");
    EXPECT_TRUE(isDefaultPayload(store.load()));
    writeFile(store.vaultFileURL(), libraryBytes); // the sync tool finishes
    const auto defaults = TermVaultPayload::defaultPayload();
    store.save(defaults);
    EXPECT_EQ(store.load(), defaults);

    const std::regex unreadName(R"(vault\.unread-\d{8}T\d{6}Z\.json)");
    auto names = directoryListing(root());
    ASSERT_EQ(names.size(), 2u);
    // "vault.json" sorts before "vault.unread-", so the aside copy is second.
    EXPECT_EQ(names[0], "vault.json");
    EXPECT_TRUE(std::regex_match(names[1], unreadName)) << names[1];
    EXPECT_EQ(readFile(root() / names[1]), libraryBytes);

    // The load just before succeeded, so this save replaces the vault as usual and adds no aside
    // file.
    store.save(library); // loaded fine since: saves replace as usual
    EXPECT_EQ(directoryListing(root()).size(), 2u);
}

TEST_F(VaultStoreTest, loadRemovesTemporaryFilesOfWritersThatAreGone) {
    TermVaultStore store(root());
    store.save(samplePayload());
    // A child that exits at once and is reaped, leaving a process id that no longer runs, for the
    // temporary name below.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    // Temporary names follow .vault.json.<pid>.<hex>.tmp. Only the one whose process is gone may
    // be removed; files of this process and its parent, one with a non-numeric pid, and unrelated
    // files stay.
    const std::string goneTemp = ".vault.json." + std::to_string(gone) + ".0123abcd0123abcd.tmp";
    const std::string ownTemp = ".vault.json." + std::to_string(getpid()) + ".feed.tmp";
    const std::string parentTemp = ".vault.json." + std::to_string(getppid()) + ".feed.tmp";
    for (const auto& name : {goneTemp, ownTemp, parentTemp, std::string(".vault.json.x.tmp"),
                             std::string("notes.txt")}) {
        writeFile(root() / name, "partial");
    }
    // Loading twice gives the same payload, so the cleanup does not change what load returns.
    EXPECT_EQ(store.load(), store.load());
    const auto names = directoryListing(root());
    EXPECT_EQ(std::count(names.begin(), names.end(), goneTemp), 0);
    for (const auto& kept : {ownTemp, parentTemp, std::string(".vault.json.x.tmp"),
                             std::string("notes.txt"), std::string("vault.json")}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;
    }
}

// Reliability figure: a child saves two documents in turn and is killed at a random moment; the
// vault must then hold one of the two, never a torn file that would load as the default.
TEST_F(VaultStoreTest, sigkillDuringSavesNeverLeavesATornVault) {
    // Two hundred kills. Documents of 120 and 60 hosts differ in size, so a torn or mixed write
    // matches neither.
    constexpr int kKills = 200;
    const auto documentA = samplePayload(120);
    const auto documentB = samplePayload(60);
    TermVaultStore store(root());
    // The vault starts as A, so a kill before the child's first save finishes still finds A.
    store.save(documentA);

    // Printed below, so a failing run's timing can be reproduced.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // One save takes tens of milliseconds here (mostly the flush): spread the kills over several.
    std::uniform_int_distribution<int> delayMicroseconds(0, 120000);
    int foundA = 0;
    int foundB = 0;
    int other = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If a save throws, the child exits with 1 instead of being killed, which the
            // WIFSIGNALED check reports.
            try {
                TermVaultStore writer(root());
                for (;;) {
                    writer.save(documentA);
                    writer.save(documentB);
                }
            } catch (...) {
            }
            _exit(1);
        }
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

        // Each load also removes the temporary file a killed writer left, which the leftover count
        // below relies on.
        const auto loaded = store.load();
        if (loaded == documentA) {
            ++foundA;
        } else if (loaded == documentB) {
            ++foundB;
        } else {
            ++other;
        }
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    // Every name other than vault.json left after the last load counts.
    std::size_t leftovers = 0;
    for (const auto& name : directoryListing(root())) {
        leftovers += name != "vault.json" ? 1 : 0;
    }
    std::printf("crash test (seed %u): %d kills in %.1f s -> document A %d, document B %d, "
                "anything else %d; %zu temporary files left after the last load\n",
                seed, kKills, seconds.count(), foundA, foundB, other, leftovers);
    // Stored in gtest's XML report alongside the printed line.
    RecordProperty("kills", kKills);
    RecordProperty("intact", foundA + foundB);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(foundA + foundB, kKills);
    EXPECT_EQ(leftovers, 0u) << "each load removes what killed writers left";
}

// ---- Secrets ------------------------------------------------------------------------------------

class VaultSecretTest : public ::testing::Test {
protected:
    // Secrets go through the session bus, so without one these tests are skipped rather than
    // failed.
    void SetUp() override {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || *bus == '\0') {
            GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
        }
    }
    // Secret operations do not touch this path; it only gives a store to call them on.
    TermVaultStore m_store{fs::temp_directory_path() / "vornterm-unused"};
};

// "host-" plus the upper-case 36-character UUID, so every account name has 41 characters.
TEST_F(VaultSecretTest, accountNameIsHostAndTheUpperCaseIdentifier) {
    const auto id = *TermUUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(TermVaultStore::keychainAccount(id), "host-E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(TermVaultStore::keychainAccount(TermUUID::generate()).size(), 41u);
    }
}

// An unknown host has no secret, and deleting an absent one does not throw. Saving again replaces
// rather than adds.
TEST_F(VaultSecretTest, storesUnderTheServiceAndAccountAndDeletes) {
    const auto host = TermUUID::generate();
    EXPECT_EQ(m_store.loadSecret(host), std::nullopt);
    EXPECT_NO_THROW(m_store.deleteSecret(host));

    m_store.saveSecret("hunter2", host);
    EXPECT_EQ(m_store.loadSecret(host), "hunter2");
    // Reading through the keyring store directly, with the service and account, confirms where the
    // secret is stored.
    EXPECT_EQ(vornkit::VornKeychainStore::load("com.marowen.vornterm.ssh-secrets",
                                               "host-" + host.uuidString()),
              "hunter2");
    m_store.saveSecret("replaced", host);
    EXPECT_EQ(m_store.loadSecret(host), "replaced");

    m_store.deleteSecret(host);
    EXPECT_EQ(m_store.loadSecret(host), std::nullopt);
}

// Only line-break characters are trimmed from both ends: LF, CR, U+2028, U+0085, vertical tab and
// form feed. Spaces, tabs and inner newlines are kept. A secret that is empty after trimming
// deletes the item.
TEST_F(VaultSecretTest, trimsLineBreaksOnlyAndAnEmptySecretRemovesTheItem) {
    const std::pair<std::string, std::string> stored[] = {
        {"secret\n", "secret"},
        {"\r\nsecret\r\n", "secret"},
        {"\u2028secret\u0085\v\f", "secret"},
        {"  spaced  ", "  spaced  "},
        {"\tsecret\t\n", "\tsecret\t"},
        {"two\nlines", "two\nlines"},
    };
    const auto host = TermUUID::generate();
    for (const auto& [input, expected] : stored) {
        SCOPED_TRACE(input);
        m_store.saveSecret(input, host);
        EXPECT_EQ(m_store.loadSecret(host), expected);
    }
    m_store.saveSecret("\n\r\n\u2029", host);
    EXPECT_EQ(m_store.loadSecret(host), std::nullopt);
    m_store.saveSecret("", host);
    EXPECT_EQ(m_store.loadSecret(host), std::nullopt);
}

// Without a reachable Secret Service (a child process pointed at a dead bus, because GLib keeps
// its first bus connection): saveSecret throws with a status, the others stay quiet, none hangs.
TEST(VaultSecretUnreachable, failsQuietlyAndQuickly) {
    // The test binary runs itself again as the child.
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // rfind from position 0 is a prefix test, so only the bus address entry is dropped.
        if (std::string(*entry).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
            env.emplace_back(*entry);
        }
    }
    // A socket path that does not exist, so every bus call from the child fails.
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vornterm-test-bus");
    env.emplace_back("VORNTERM_VAULT_SECRET_CHILD=1");
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // Restricts the child run to the child test, which the marker variable above enables.
    std::string filter = "--gtest_filter=VaultSecretUnreachableChild.*";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    // Polls every 10 ms. After 30 seconds the child is killed and the test fails, so a hang cannot
    // stall the suite.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > 30s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "a secret operation hung";
        }
        usleep(10'000);
    }
    // Exit status 0 means every expectation in the child test held.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The whole run, including the child's start, must take under 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(VaultSecretUnreachableChild, body) {
    // The marker is set only by the parent test, so ordinary runs skip this body.
    if (std::getenv("VORNTERM_VAULT_SECRET_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the child of VaultSecretUnreachable";
    }
    TermVaultStore store(fs::temp_directory_path() / "vornterm-unused");
    const auto host = TermUUID::generate();
    try {
        store.saveSecret("secret", host);
        ADD_FAILURE() << "saveSecret must throw";
    } catch (const TermKeychainError& error) {
        // The error carries a non-empty domain and message, printed below together with the
        // status.
        EXPECT_FALSE(error.domain().empty());
        EXPECT_FALSE(std::string(error.what()).empty());
        std::printf("saveSecret failed as expected: %s %d: %s\n", error.domain().c_str(),
                    error.status(), error.what());
    }
    EXPECT_EQ(store.loadSecret(host), std::nullopt);
    EXPECT_NO_THROW(store.deleteSecret(host));
    // A newline-only secret means removal, and that also returns without throwing when the service
    // cannot be reached.
    EXPECT_NO_THROW(store.saveSecret("\n", host)); // removing needs no answer either
}

} // namespace

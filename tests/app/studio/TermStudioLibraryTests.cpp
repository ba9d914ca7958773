// Library actions against a vault in a temporary directory: hosts and secrets, tunnels through
// the supervisor, ssh_config import and export, the SFTP hand-off, URL commands, messages with
// their lifetime, the live tile with its heartbeat, and shutdown.
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHConfigParser.h"
#include "tests/app/studio/TermStudioTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// The process environment is read when building the child's environment for posix_spawn below.
extern char** environ;

using namespace std::chrono_literals;

namespace vornterm::testing {
namespace {

// Answers as if VornFerry owned its bus name, or as if nothing ran.
class FakeSuitePlatform : public vornkit::VornSuitePlatform {
public:
    // When true, ownedBusName reports the first name it is asked about as owned, so the model sees
    // the sibling app as running.
    bool ferryRunning = false;
    // Keeps the name of every posted notification, in order.
    std::vector<std::string> notifications;

    // Answers only when ferryRunning is set and at least one name was asked for. Otherwise it
    // returns nullopt, as if no app owned any name.
    std::optional<std::string> ownedBusName(const std::vector<std::string>& names) override {
        if (ferryRunning && !names.empty()) {
            return names.front();
        }
        return std::nullopt;
    }
    // activate always succeeds.
    bool activate(const std::string&) override { return true; }
    // startDetached always fails, so nothing can be launched through this fake.
    bool startDetached(const std::vector<std::string>&) override { return false; }
    void postNotification(const std::string& name) override { notifications.push_back(name); }
    // subscribe returns no subscription object, so no notification callback is ever kept.
    std::unique_ptr<Subscription> subscribe(const std::string&, std::function<void()>) override {
        return nullptr;
    }
    // postAfter drops the callback without ever running it.
    void postAfter(std::chrono::milliseconds, std::function<void()>) override {}
};

class LibraryTest : public StudioFixture {
protected:
    // Clears any fake platform a test installed so it does not carry into the next test, then runs
    // the base teardown.
    void TearDown() override {
        vornkit::VornSuitePlatform::setShared(nullptr);
        StudioFixture::TearDown();
    }

    void writeFile(const std::filesystem::path& path, const std::string& content,
                   bool executable = false) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written
        // before permissions change.
        std::ofstream(path) << content;
        if (executable) {
            // permissions() replaces the mode by default, so the file ends up with owner read,
            // write and execute only.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
    }

    // A stand-in ssh client for the supervisor: runs until killed, or fails with a message.
    void useFakeSSH(const std::string& script) {
        // Wraps the script in a /bin/sh shebang and points the supervisor's executable at it.
        // Tests call this before makeModel.
        writeFile(m_dir / "fake-ssh", "#!/bin/sh\n" + script + "\n", true);
        m_supervisorOptions.executablePath = (m_dir / "fake-ssh").string();
    }

    bool tileFileExists() const {
        // The tile counts as published while the file at the app's live tile URL exists.
        return std::filesystem::exists(
            m_telemetryBus->liveTileURL(vornkit::VornSuiteApp::vornTerm));
    }
};

// Saving a new id appends. Saving a known id replaces the entry in place, so the renamed host
// stays at index 0. A host that fails validation is not stored.
TEST_F(LibraryTest, savingAHostAppendsThenReplacesInPlace) {
    auto& model = makeModel();
    auto first = makeHost("alpha", "alpha.invalid");
    auto second = makeHost("beta", "beta.invalid");
    model.saveHost(first, std::nullopt);
    model.saveHost(second, std::nullopt);
    EXPECT_EQ(toast(), "Saved SSH host 'beta'");

    first.name = "alpha-renamed";
    model.saveHost(first, std::nullopt);
    ASSERT_EQ(model.hosts().size(), 2u);
    EXPECT_EQ(model.hosts()[0].name, "alpha-renamed");
    EXPECT_EQ(toast(), "Saved SSH host 'alpha-renamed'");
    // Every save is written through, so the vault on disk matches the model's list.
    EXPECT_EQ(m_vault->load().hosts, model.hosts());

    auto invalid = makeHost("bad", "bad host");
    model.saveHost(invalid, std::nullopt);
    // A host name with a space fails validation. The toast is exactly the validator's description,
    // shown as an error, and the list stays at 2.
    EXPECT_EQ(toast(), SSHCommandBuilder::validate(invalid)->description());
    EXPECT_TRUE(model.toastIsError());
    EXPECT_EQ(model.hosts().size(), 2u);
}

// Runs the named test in a child whose session bus address leads nowhere, so every keyring
// write fails; the child does the checks.
void runWithUnreachableKeyring(const std::string& testName) {
    // Copies the whole environment except the session bus address, then adds a bus path that does
    // not exist and the marker that tells the child to run the test body.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
            continue;
        }
        env.emplace_back(*e);
    }
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vornterm-bus");
    env.emplace_back("VORNTERM_STUDIO_KEYRING_CHILD=1");
    std::vector<char*> envp;
    // The pointers refer into env's strings, which stay alive until the child has been spawned and
    // waited for.
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // /proc/self/exe names this test binary. It reruns itself with a filter, so only the named
    // test runs in the child.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child passes only by exiting normally with status 0. A failed expectation inside it
    // shows up here as a nonzero exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LibraryTest, aKeychainFailureLeavesTheHostSavedAndSaysSo) {
    // Without the marker this is the parent: it spawns the child and returns. The checks below run
    // only in the child, where keyring writes fail.
    if (std::getenv("VORNTERM_STUDIO_KEYRING_CHILD") == nullptr) {
        runWithUnreachableKeyring("LibraryTest.aKeychainFailureLeavesTheHostSavedAndSaysSo");
        return;
    }
    auto& model = makeModel();
    const auto host = makeHost("vault", "vault.invalid", 22, "ops", true);
    // The keyring write fails, but the host is still stored in the vault. The toast is an error,
    // and exactly one keychain log line is written, with no secret text in it.
    model.saveHost(host, "hunter2");
    EXPECT_EQ(toast(), "Saved host, but Keyring write failed.");
    EXPECT_TRUE(model.toastIsError());
    EXPECT_EQ(m_vault->load().hosts, std::vector<SSHHostProfile>{host});
    const auto lines = logMessages("keychain");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Keyring save failed: "));
    EXPECT_EQ(lines[0].find("hunter2"), std::string::npos);

    // The same failure reported again after switching language produces the Turkish message.
    model.setLanguage(vornkit::VornLanguage::tr);
    model.saveHost(host, "hunter2");
    EXPECT_EQ(toast(), "Sunucu kaydedildi ancak Anahtarlık yazılamadı.");
}

TEST_F(LibraryTest, secretsFollowTheKeychainSwitch) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Needs a working session bus. It also skips inside the keyring child, whose bus is
    // unreachable on purpose.
    if (bus == nullptr || *bus == '\0' || std::getenv("VORNTERM_STUDIO_KEYRING_CHILD")) {
        GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
    }
    auto& model = makeModel();
    auto host = makeHost("vault", "vault.invalid", 22, "ops", true);
    model.saveHost(host, "s3cret");
    ASSERT_EQ(toast(), "Saved SSH host 'vault'");
    EXPECT_EQ(m_vault->loadSecret(host.id), "s3cret");
    // Saving with an empty secret field leaves the stored secret unchanged.
    model.saveHost(host, ""); // empty field keeps the stored secret
    EXPECT_EQ(m_vault->loadSecret(host.id), "s3cret");
    host.useKeychainSecret = false;
    // Once useKeychainSecret is off, saving deletes the stored secret and ignores the value passed
    // in.
    model.saveHost(host, "ignored");
    EXPECT_EQ(m_vault->loadSecret(host.id), std::nullopt);

    host.useKeychainSecret = true;
    model.saveHost(host, "again");
    // Deleting a host also deletes its stored secret.
    model.deleteHost(host);
    EXPECT_EQ(m_vault->loadSecret(host.id), std::nullopt);
}

TEST_F(LibraryTest, deletingAHostStopsAndRemovesItsTunnels) {
    // The fake client sleeps, so a started tunnel stays in connecting until stopped.
    useFakeSSH("exec sleep 30");
    auto& model = makeModel();
    const auto host = makeHost("db", "db.invalid");
    const auto other = makeHost("web", "web.invalid");
    model.saveHost(host, std::nullopt);
    model.saveHost(other, std::nullopt);
    const auto pg = makeTunnel("pg", host.id, 15432);
    const auto redis = makeTunnel("redis", host.id, 16379);
    const auto web = makeTunnel("web", other.id, 18080);
    for (const auto& rule : {pg, redis, web}) {
        model.saveTunnel(rule);
    }
    model.toggleTunnel(pg);
    // runReady runs queued work, which delivers the supervisor's status to the model.
    m_port->runReady();
    EXPECT_EQ(model.status(pg).kind(), SSHTunnelStatus::Kind::connecting);

    // Deleting db removes both tunnels linked to it (pg and redis), stops the running pg, and
    // leaves web and its host alone.
    model.deleteHost(host);
    m_port->runReady();
    EXPECT_EQ(model.tunnels(), std::vector<SSHTunnelRule>{web});
    EXPECT_EQ(model.hosts(), std::vector<SSHHostProfile>{other});
    EXPECT_EQ(model.status(pg).kind(), SSHTunnelStatus::Kind::stopped);
    EXPECT_EQ(m_supervisor->activeCount(), 0u);
    EXPECT_EQ(toast(), "Deleted host 'db'");
    EXPECT_EQ(m_vault->load().tunnels, model.tunnels());

    // pg is gone along with its host, so toggling it reports the missing host.
    model.toggleTunnel(pg); // its host is gone
    EXPECT_EQ(toast(), "Linked SSH host no longer exists.");
}

// A list widget hands the model its own entries: deleting through them must act on the entry
// named, not on whatever slides into its place.
TEST_F(LibraryTest, deletingThroughAnEntryOfTheModelsListsActsOnThatEntry) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0' || std::getenv("VORNTERM_STUDIO_KEYRING_CHILD")) {
        GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
    }
    useFakeSSH("exec sleep 30");
    auto& model = makeModel();
    const auto first = makeHost("alpha", "alpha.invalid", 22, "ops", true);
    const auto second = makeHost("beta", "beta.invalid", 22, "ops", true);
    model.saveHost(first, "first-secret");
    model.saveHost(second, "second-secret");

    // The argument is an element of the model's own host list. Deleting must remove alpha and
    // alpha's secret, while beta and its secret stay.
    model.deleteHost(model.hosts()[0]);
    EXPECT_EQ(model.hosts(), std::vector<SSHHostProfile>{second});
    EXPECT_EQ(toast(), "Deleted host 'alpha'");
    EXPECT_EQ(m_vault->loadSecret(first.id), std::nullopt);
    EXPECT_EQ(m_vault->loadSecret(second.id), "second-secret");
    // Removes beta so the tunnel checks below start from one host.
    model.deleteHost(second);

    const auto host = makeHost("db", "db.invalid");
    model.saveHost(host, std::nullopt);
    const auto pg = makeTunnel("pg", host.id, 15434);
    const auto redis = makeTunnel("redis", host.id, 16380);
    model.saveTunnel(pg);
    model.saveTunnel(redis);
    // Index 1 is redis, the second tunnel saved.
    model.toggleTunnel(model.tunnels()[1]);
    EXPECT_EQ(toast(), "Starting tunnel 'redis'...");
    m_port->runReady();
    ASSERT_EQ(model.status(redis).kind(), SSHTunnelStatus::Kind::connecting);

    // Index 0 is pg. Once pg is removed, redis slides into that slot. The running redis must stay
    // connecting, with one active process in the supervisor.
    model.deleteTunnel(model.tunnels()[0]);
    m_port->runReady();
    EXPECT_EQ(model.tunnels(), std::vector<SSHTunnelRule>{redis});
    EXPECT_EQ(model.status(redis).kind(), SSHTunnelStatus::Kind::connecting);
    EXPECT_EQ(m_supervisor->activeCount(), 1u);

    const auto snippetCount = model.snippets().size();
    // The model starts with at least two snippets. Deleting through entry 0 must leave the old
    // entry 1 at the front.
    ASSERT_GE(snippetCount, 2u);
    const auto kept = model.snippets()[1];
    model.deleteSnippet(model.snippets()[0]);
    ASSERT_EQ(model.snippets().size(), snippetCount - 1);
    EXPECT_EQ(model.snippets()[0], kept);
}

TEST_F(LibraryTest, tunnelsFollowTheSupervisorsStatuses) {
    // The fake client writes a bind error to stderr, waits 1s and exits with 255. The test expects
    // that stderr line as the tunnel's error message.
    useFakeSSH("echo 'bind: Address already in use' >&2; sleep 1; exit 255");
    auto& model = makeModel();
    const auto host = makeHost("db", "db.invalid", 22, "ops");
    model.saveHost(host, std::nullopt);
    const auto rule = makeTunnel("pg", host.id, 15433);
    model.saveTunnel(rule);
    EXPECT_EQ(toast(), "Saved tunnel 'pg'");

    model.toggleTunnel(rule);
    EXPECT_EQ(toast(), "Starting tunnel 'pg'...");
    m_port->runReady();
    // A connecting tunnel already counts as active, so the tile reads "1 tunnels".
    EXPECT_EQ(model.activeTunnelCount(), 1u);
    EXPECT_EQ(model.makeLiveTile().secondaryMetric, "1 tunnels");
    EXPECT_EQ(logMessages("tunnel").back(),
              "Started SSH tunnel 'pg' (" + rule.displaySpec() + ") via ops@db.invalid");

    // Waits for the fake process to exit after its 1s sleep, which turns the status into error.
    ASSERT_TRUE(m_port->pumpUntil(
        [&] { return model.status(rule).kind() == SSHTunnelStatus::Kind::error; }, false));
    EXPECT_EQ(model.status(rule).message(), "bind: Address already in use");
    EXPECT_EQ(logMessages("tunnel").back(),
              "SSH tunnel " + rule.id.uuidString() + " error: bind: Address already in use");
    // The toast is still the starting message, since status changes post no messages.
    EXPECT_EQ(toast(), "Starting tunnel 'pg'..."); // statuses never make messages

    // Toggling an errored tunnel starts it again, and toggling a connecting one stops it.
    model.toggleTunnel(rule); // error: start again
    EXPECT_EQ(toast(), "Starting tunnel 'pg'...");
    m_port->runReady();
    model.toggleTunnel(rule); // connecting: stop
    EXPECT_EQ(toast(), "Stopped tunnel 'pg'");
    m_port->runReady();
    EXPECT_EQ(model.status(rule).kind(), SSHTunnelStatus::Kind::stopped);

    model.deleteTunnel(rule);
    // Even after the late stopped report is processed, no status entry remains for the deleted
    // tunnel.
    m_port->runReady(); // the supervisor's stopped report for the deleted tunnel
    EXPECT_TRUE(model.tunnels().empty());
    EXPECT_TRUE(model.tunnelStatuses().empty());
}

TEST_F(LibraryTest, importingSSHConfigTwiceAddsNewHostsOnce) {
    auto& model = makeModel();
    // Before any config file is written, the import finds no concrete hosts.
    model.importSSHConfigFromDisk();
    EXPECT_EQ(toast(), "No concrete hosts found in ~/.ssh/config");

    writeFile(m_dir / "home/.ssh/config", "Host web1\n  HostName web1.example.com\n  User deploy\n"
                                          "Host db\n  HostName db.example.com\n  Port 2222\n"
                                          "Host cache\n  HostName cache.example.com\n");
    // This host differs from the config's db entry only in letter case (same port 2222), so it
    // counts as already present. 3 config hosts minus 1 gives 2 new ones.
    auto existing = makeHost("DB", "DB.Example.com", 2222);
    model.saveHost(existing, std::nullopt);
    model.importSSHConfigFromDisk();
    EXPECT_EQ(toast(), "Imported 2 new host(s) from ~/.ssh/config");
    ASSERT_EQ(model.hosts().size(), 3u);
    // New hosts are appended after the existing one, in the order the config lists them.
    EXPECT_EQ(model.hosts()[1].hostname, "web1.example.com");
    EXPECT_EQ(model.hosts()[2].hostname, "cache.example.com");

    model.setLanguage(vornkit::VornLanguage::tr);
    model.importSSHConfigFromDisk();
    // Running the import a second time finds nothing new, and the message counts 0.
    EXPECT_EQ(toast(), "~/.ssh/config dosyasından 0 yeni sunucu aktarıldı");
    EXPECT_EQ(model.hosts().size(), 3u);
    // The log keeps both import counts in English, even after the switch to Turkish.
    EXPECT_EQ(logMessages("ssh-config"),
              (std::vector<std::string>{"Imported 2 hosts from ~/.ssh/config",
                                        "Imported 0 hosts from ~/.ssh/config"}));
    EXPECT_EQ(m_vault->load().hosts.size(), 3u);
}

TEST_F(LibraryTest, exportingWithNoHostsCopiesTheEmptyExport) {
    auto& model = makeModel();
    model.copyExportedSSHConfigToClipboard();
    // Even with no hosts, the clipboard gets the parser's export of an empty list, which starts
    // with a header comment.
    EXPECT_EQ(m_clipboard->text(), SSHConfigParser::exportConfig({}));
    EXPECT_TRUE(m_clipboard->text().starts_with("# Exported by VornTerm"));
    EXPECT_EQ(toast(), "Copied SSH config for 0 host(s)");
    model.setLanguage(vornkit::VornLanguage::tr);
    model.copyExportedSSHConfigToClipboard();
    EXPECT_EQ(toast(), "0 sunucu için SSH config panoya kopyalandı");
}

TEST_F(LibraryTest, sftpHandOffGoesToARunningSiblingOrFallsBackToTheClipboard) {
    auto platform = std::make_shared<FakeSuitePlatform>();
    platform->ferryRunning = true;
    // The fake is installed before the model is created, and it reports the sibling app as
    // running.
    vornkit::VornSuitePlatform::setShared(platform);
    auto& model = makeModel();

    // The focused pane is a local shell, which has no SFTP address, so nothing is sent.
    model.openFocusedPaneInVornFerrySFTP(); // a local shell has no SFTP address
    EXPECT_EQ(toast(), "Select an SSH terminal or host to open SFTP in VornFerry.");

    // Opens and focuses an SSH pane, whose user, host and port form the SFTP address.
    model.connectQuickSSH("files.invalid", std::string("me"), 2022);
    model.openFocusedPaneInVornFerrySFTP();
    EXPECT_EQ(toast(), "Opening SFTP in VornFerry (me@files.invalid:2022)...");
    // Reads the command the bus holds for the sibling app. Its payload is the sftp URL, and its
    // target name is user@host:port.
    const auto sent = m_commandBus->peekPendingCommand(vornkit::VornSuiteApp::vornFerry,
                                                       std::chrono::system_clock::now());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->payload, "sftp://me@files.invalid:2022");
    EXPECT_EQ(sent->targetName, "me@files.invalid:2022");
    EXPECT_EQ(logMessages("suite-ipc").back(),
              "Sent VornFerry SFTP handoff for sftp://me@files.invalid:2022");
    // A successful hand-off leaves the clipboard untouched.
    EXPECT_TRUE(m_clipboard->text().empty());

    platform->ferryRunning = false;
    // With no platform installed, the sibling is not found. The URL goes to the clipboard and the
    // toast is an error.
    vornkit::VornSuitePlatform::setShared(nullptr);
    model.openFocusedPaneInVornFerrySFTP();
    EXPECT_EQ(m_clipboard->text(), "sftp://me@files.invalid:2022");
    EXPECT_EQ(toast(), "VornFerry is not installed — copied sftp://me@files.invalid:2022");
    EXPECT_TRUE(model.toastIsError());
    model.setLanguage(vornkit::VornLanguage::tr);
    // A URL passed in directly falls back the same way, here with the Turkish message.
    model.openSFTPURLInVornFerry("sftp://a@b:22", "b");
    EXPECT_EQ(toast(), "VornFerry kurulu değil — sftp://a@b:22 panoya kopyalandı");
}

TEST_F(LibraryTest, urlCommandsFindHostsAndTunnels) {
    auto& model = makeModel();
    int openRequests = 0;
    // Counts the model's requests to show the studio window.
    model.onOpenStudioRequested = [&] { ++openRequests; };
    const auto main = makeHost("main", "web1.invalid", 22, "deploy");
    const auto alt = makeHost("alt", "web1.invalid", 2222, "deploy");
    model.saveHost(main, std::nullopt);
    model.saveHost(alt, std::nullopt);

    struct SSHCase {
        std::optional<std::string> user;
        std::optional<std::int64_t> port;
        std::string title;
    };
    // Host matching ignores letter case. No user or port gives the first saved host, main. Port
    // 2222 gives alt, and user DEPLOY also matches deploy. Port 2200 and user root match nothing,
    // so an ad-hoc pane opens, titled with the host as given in the URL.
    const SSHCase cases[] = {
        {std::nullopt, std::nullopt, "main"},
        {std::nullopt, 2222, "alt"},
        {"DEPLOY", 2222, "alt"},
        {std::nullopt, 2200, "WEB1.INVALID:2200"},
        {"root", std::nullopt, "root@WEB1.INVALID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        model.handleURLCommand(TermURLCommand::ssh("WEB1.INVALID", c.user, c.port));
        EXPECT_EQ(model.focusedPane()->displayTitle(), c.title);
    }

    const auto orphan = makeTunnel("Postgres", TermUUID::generate(), 15434);
    model.saveTunnel(orphan);
    std::string lower = orphan.id.uuidString();
    // A lowercased id and an uppercased name both find the tunnel. Toggling it then fails, because
    // its host id was never saved.
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    for (const auto& id : {lower, std::string("POSTGRES")}) {
        SCOPED_TRACE(id);
        // Resetting the toast to "-" makes sure the expected message comes from this iteration,
        // not the last one.
        model.showToast("-", false);
        model.handleURLCommand(TermURLCommand::tunnel(id));
        EXPECT_EQ(toast(), "Linked SSH host no longer exists."); // found, then toggled
    }
    model.handleURLCommand(TermURLCommand::tunnel("nope"));
    EXPECT_EQ(toast(), "Tunnel 'nope' not found.");
    model.setLanguage(vornkit::VornLanguage::tr);
    model.handleURLCommand(TermURLCommand::tunnel("nope"));
    EXPECT_EQ(toast(), "'nope' tüneli bulunamadı.");

    const auto tabsBefore = model.tabs().size();
    model.handleURLCommand(TermURLCommand::local());
    model.handleURLCommand(TermURLCommand::open());
    // The local command opens one tab. The open command opens none.
    EXPECT_EQ(model.tabs().size(), tabsBefore + 1);
    // 5 SSH cases, 2 tunnel lookups, 2 not-found lookups, local and open make 11 calls. Each call,
    // including the failed lookups, asks once to show the studio.
    EXPECT_EQ(openRequests, 11);
}

TEST_F(LibraryTest, aVaultThatCannotBeWrittenIsReportedAndTheChangeStands) {
    auto& model = makeModel();
    std::filesystem::remove_all(m_dir / "vault");
    // A plain file now sits at the vault path, so every vault write fails.
    writeFile(m_dir / "vault", "not a directory");
    const auto snippet = CommandSnippet(TermUUID::generate(), "Disk", "Ops", "df -h", "", true);
    model.saveSnippet(snippet);
    EXPECT_EQ(toast(), "Could not save vault data.");
    EXPECT_TRUE(model.toastIsError());
    // The failed write is reported, but the snippet stays in the model's list, and one vault log
    // line records the failure.
    EXPECT_EQ(model.snippets().back(), snippet);
    ASSERT_EQ(logMessages("vault").size(), 1u);
    EXPECT_TRUE(logMessages("vault")[0].starts_with("Failed to save vault: "));
}

// Each message lives 3200ms from its own showing. The second one, shown at 1s, is still there at
// 3199ms and gone 1ms later.
TEST_F(LibraryTest, aReplacedMessageStaysAFullLifetime) {
    auto& model = makeModel();
    model.showToast("first", true);
    m_port->advance(1s);
    model.showToast("second", false);
    m_port->advance(3199ms);
    EXPECT_EQ(model.toastMessage(), "second");
    m_port->advance(1ms);
    EXPECT_EQ(model.toastMessage(), std::nullopt);
    EXPECT_FALSE(model.toastIsError());
}

TEST_F(LibraryTest, theLiveTileBeatsEvery15SecondsUntilShutdown) {
    auto& model = makeModel();
    // Creating the model publishes the tile straight away.
    ASSERT_TRUE(tileFileExists());
    std::filesystem::remove(m_telemetryBus->liveTileURL(vornkit::VornSuiteApp::vornTerm));
    // The heartbeat republishes every 15000ms: the deleted file is still missing at 14999ms and
    // back at 15000ms.
    m_port->advance(14999ms);
    EXPECT_FALSE(tileFileExists());
    m_port->advance(1ms);
    EXPECT_TRUE(tileFileExists());

    const auto tile = model.makeLiveTile();
    // One PTY comes from the starting shell. No hosts are saved, the tone is active, and the
    // priority is 62.
    EXPECT_EQ(tile.primaryMetric, "1 PTY");
    EXPECT_EQ(tile.secondaryMetric, "0 hosts");
    EXPECT_EQ(tile.tone, vornkit::VornLiveActivityTile::Tone::active);
    EXPECT_EQ(tile.priority, 62);
    EXPECT_EQ(tile.symbolName, "terminal.fill");

    const auto pane = model.focusedPane();
    // Shutdown removes the tile at once. 60s of virtual time, four heartbeat intervals, does not
    // bring it back.
    model.shutdownAllSessionsAndTunnels();
    EXPECT_FALSE(tileFileExists());
    m_port->advance(60s);
    EXPECT_FALSE(tileFileExists());
    EXPECT_EQ(logMessages("lifecycle").back(),
              "VornTerm gracefully terminated all PTY sessions and SSH tunnels");
    // The pane's exit arrives after shutdown returns, and the tab stays open.
    ASSERT_TRUE(m_port->pumpUntil([&] { return !pane->state().isRunning(); }, false));
    EXPECT_EQ(model.tabs().size(), 1u);

    model.setLanguage(vornkit::VornLanguage::tr);
    // With nothing running, the tile reads 0 PTY in Turkish and its tone is neutral.
    const auto idle = model.makeLiveTile();
    EXPECT_EQ(idle.primaryMetric, "0 PTY");
    EXPECT_EQ(idle.secondaryMetric, "0 sunucu");
    EXPECT_EQ(idle.tone, vornkit::VornLiveActivityTile::Tone::neutral);
}

TEST_F(LibraryTest, nothingPublishesTheLiveTileAfterShutdown) {
    useFakeSSH("exec sleep 30");
    auto& model = makeModel();
    const auto host = makeHost("db", "db.invalid");
    model.saveHost(host, std::nullopt);
    const auto rule = makeTunnel("pg", host.id, 15435);
    model.saveTunnel(rule);
    model.toggleTunnel(rule);
    m_port->runReady();
    ASSERT_EQ(model.activeTunnelCount(), 1u);
    const auto pane = model.focusedPane();

    // Shuts down while a tunnel is connecting and a shell is running.
    model.shutdownAllSessionsAndTunnels();
    EXPECT_FALSE(tileFileExists());
    // The supervisor's stopped report and the pane's exit arrive after shutdown.
    ASSERT_TRUE(m_port->pumpUntil(
        [&] { return !pane->state().isRunning() && model.activeTunnelCount() == 0; }, false));
    m_port->advance(60s);
    EXPECT_FALSE(tileFileExists());
    // Even the fresh shell tab opened by this close brings no tile back.
    model.closePane(pane->id()); // a late close opens a fresh shell tab
    m_port->runReady();
    EXPECT_FALSE(tileFileExists());
}

// The steps run in order and build on each other. The tunnel stopped in step 4 was started in step
// 3. The import adds a1 and b2, so the export counts 3 with db1. The host deletion leaves the
// tunnel's host missing for the toggle after it.
TEST_F(LibraryTest, turkishMessagesPutTheirArgumentsInPlace) {
    useFakeSSH("exec sleep 30");
    auto platform = std::make_shared<FakeSuitePlatform>();
    platform->ferryRunning = true;
    vornkit::VornSuitePlatform::setShared(platform);
    writeFile(m_dir / "home/.ssh/config", "Host a1\n  HostName a1.invalid\n"
                                          "Host b2\n  HostName b2.invalid\n");
    auto& model = makeModel(vornkit::VornLanguage::tr);
    const auto host = makeHost("db1", "db1.invalid", 22, "ops");
    const auto rule = makeTunnel("pg", host.id, 15435);

    struct Step {
        const char* what;
        std::function<void()> action;
        std::string expected;
    };
    const Step steps[] = {
        {"host saved", [&] { model.saveHost(host, std::nullopt); },
         "'db1' SSH sunucusu kaydedildi"},
        {"tunnel saved", [&] { model.saveTunnel(rule); }, "'pg' tüneli kaydedildi"},
        {"tunnel starting", [&] { model.toggleTunnel(rule); }, "'pg' tüneli başlatılıyor..."},
        {"tunnel stopped",
         [&] {
             m_port->runReady();
             // runReady first delivers the connecting status, so this toggle stops the tunnel
             // rather than starting it again.
             model.toggleTunnel(rule);
         },
         "'pg' tüneli durduruldu"},
        {"snippet saved",
         [&] {
             model.saveSnippet(CommandSnippet(TermUUID::generate(), "Disk", "", "df", "", true));
         },
         "'Disk' kısayolu kaydedildi"},
        {"imported", [&] { model.importSSHConfigFromDisk(); },
         "~/.ssh/config dosyasından 2 yeni sunucu aktarıldı"},
        {"exported", [&] { model.copyExportedSSHConfigToClipboard(); },
         "3 sunucu için SSH config panoya kopyalandı"},
        {"no SFTP pane", [&] { model.openFocusedPaneInVornFerrySFTP(); },
         "VornFerry SFTP için bir SSH terminali veya sunucu seçin."},
        {"SFTP sent", [&] { model.openSFTPURLInVornFerry(host.sftpURLString(), "db1"); },
         "VornFerry içinde SFTP açılıyor (db1)..."},
        {"host deleted", [&] { model.deleteHost(host); }, "'db1' silindi"},
        {"linked host missing",
         [&] {
             m_port->runReady();
             // db1 was deleted in the previous step, so toggling its tunnel reports the missing
             // host.
             model.toggleTunnel(rule);
         },
         "Bağlı SSH sunucusu bulunamadı."},
        {"vault not written",
         [&] {
             std::filesystem::remove_all(m_dir / "vault");
             writeFile(m_dir / "vault", "x");
             model.saveSnippet(CommandSnippet(TermUUID::generate(), "X", "", "x", "", true));
         },
         "Kasa verileri kaydedilemedi."},
    };
    for (const auto& step : steps) {
        // SCOPED_TRACE names the step in any failure, since every step checks the same toast.
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(toast(), step.expected);
    }
    // label gives a scope's display name in the given language, whatever language the model uses.
    EXPECT_EQ(label(BroadcastScope::allOpenPanes, vornkit::VornLanguage::tr), "Tüm Bölmeler");
    EXPECT_EQ(label(BroadcastScope::currentTab, vornkit::VornLanguage::en), "Current Tab");
}

} // namespace
} // namespace vornterm::testing

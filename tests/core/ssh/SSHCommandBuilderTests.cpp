// ssh argument vectors: exact shapes, "~" expansion, launch specs, and the real client's reading of
// them ("ssh -G" resolves a command line without connecting).
#include "SSHClientOracle.h"
#include "SSHTestProfiles.h"
#include "core/ssh/SSHCommandBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <random>
#include <set>
#include <unistd.h>

namespace vornterm {
namespace {

using testing::plainProfile;
using testing::plainRule;
using testing::resolveWithSSH;
using testing::SSHResolvedConfig;
using testing::TemporaryDirectory;
using Arguments = std::vector<std::string>;

// Reads the password database rather than HOME, which is the source the tilde tests below expect;
// an empty string means the uid has no entry.
std::string homeFromPasswordDatabase() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? entry->pw_dir : "";
}

std::string userNameFromPasswordDatabase() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? entry->pw_name : "";
}

// The expected vector shows the fixed order: port, identity with "~" expanded, agent, the
// keep-alive pair, "--", then user@host.
TEST(SSHCommandBuilder, buildsTheInteractiveVectorInItsFixedOrder) {
    auto profile = plainProfile("web1");
    profile.username = "deploy";
    profile.port = 2222;
    profile.identityFilePath = "~/.ssh/id_ed25519";
    profile.forwardAgent = true;
    profile.keepAliveIntervalSec = 30;
    EXPECT_EQ(
        SSHCommandBuilder::buildInteractiveArguments(profile).value(),
        (Arguments{"-p", "2222", "-i", homeFromPasswordDatabase() + "/.ssh/id_ed25519", "-A", "-o",
                   "ServerAliveInterval=30", "-o", "ServerAliveCountMax=3", "--", "deploy@web1"}));

    // Every optional field is now emptied or zeroed. Padded host and jump list are trimmed, an
    // all-space identity counts as none, and a keep-alive of 0 drops both ServerAlive options.
    // Port 22 is still passed explicitly.
    profile.proxyJump = " bastion@jump:2222,inner ";
    profile.identityFilePath = "   ";
    profile.forwardAgent = false;
    profile.keepAliveIntervalSec = 0;
    profile.port = 22;
    profile.username = "";
    profile.hostname = "  web1 ";
    EXPECT_EQ(SSHCommandBuilder::buildInteractiveArguments(profile).value(),
              (Arguments{"-p", "22", "-J", "bastion@jump:2222,inner", "--", "web1"}));
}

// Tunnel vectors start with -N, -T, ExitOnForwardFailure and BatchMode, and drop agent forwarding.
// A keep-alive of 0 becomes 30, and the forwarding spec comes before -p.
TEST(SSHCommandBuilder, buildsTheTunnelVectorWithoutAgentAndWithAKeepAlive) {
    auto profile = plainProfile("bastion");
    profile.forwardAgent = true; // never passed to a tunnel
    auto rule = plainRule(SSHTunnelKind::local);
    EXPECT_EQ(SSHCommandBuilder::buildTunnelArguments(rule, profile).value(),
              (Arguments{"-N", "-T", "-o", "ExitOnForwardFailure=yes", "-o", "BatchMode=yes", "-o",
                         "ServerAliveInterval=30", "-o", "ServerAliveCountMax=3", "-L",
                         "127.0.0.1:8080:db.internal:5432", "-p", "22", "--", "bastion"}));

    // With identity and jump set, -i and then -J follow -p; the SOCKS kind gives -D with only the
    // bind address and local port.
    profile.keepAliveIntervalSec = 15;
    profile.username = "ops";
    profile.identityFilePath = "/keys/k";
    profile.proxyJump = "j1";
    rule.kind = SSHTunnelKind::dynamicSOCKS5;
    EXPECT_EQ(SSHCommandBuilder::buildTunnelArguments(rule, profile).value(),
              (Arguments{"-N", "-T",
                         "-o", "ExitOnForwardFailure=yes",
                         "-o", "BatchMode=yes",
                         "-o", "ServerAliveInterval=15",
                         "-o", "ServerAliveCountMax=3",
                         "-D", "127.0.0.1:8080",
                         "-p", "22",
                         "-i", "/keys/k",
                         "-J", "j1",
                         "--", "ops@bastion"}));
}

// Without a user or port, quick connect uses port 22 and a keep-alive of 30. A host beginning with
// "-" is refused as invalidHostname, so it can never be read as an option, and port 0 is refused.
TEST(SSHCommandBuilder, quickConnectUsesDefaultsAndTheSameValidation) {
    EXPECT_EQ(SSHCommandBuilder::buildQuickSSHArguments("h", std::nullopt, std::nullopt).value(),
              (Arguments{"-p", "22", "-o", "ServerAliveInterval=30", "-o", "ServerAliveCountMax=3",
                         "--", "h"}));
    EXPECT_EQ(SSHCommandBuilder::buildQuickSSHArguments("h", "root", 2200).value(),
              (Arguments{"-p", "2200", "-o", "ServerAliveInterval=30", "-o",
                         "ServerAliveCountMax=3", "--", "root@h"}));
    EXPECT_EQ(
        SSHCommandBuilder::buildQuickSSHArguments("-oProxyCommand=x", std::nullopt, std::nullopt)
            .error(),
        SSHValidationError::invalidHostname("-oProxyCommand=x"));
    EXPECT_EQ(SSHCommandBuilder::buildQuickSSHArguments("h", std::nullopt, 0).error(),
              SSHValidationError::invalidPort(0));

    // The profile gets fixed defaults, and two calls with identical inputs must still receive
    // different ids.
    const auto profile = SSHCommandBuilder::quickConnectProfile("h", std::nullopt, std::nullopt);
    EXPECT_EQ(profile.name, "h");
    EXPECT_EQ(profile.groupName, "General");
    EXPECT_EQ(profile.keepAliveIntervalSec, 30);
    EXPECT_EQ(profile.colorTag, SSHHostColorTag::indigo);
    EXPECT_NE(profile.id, SSHCommandBuilder::quickConnectProfile("h", {}, {}).id);
}

// Each builder returns the error instead of a vector; the same hostname error surfaces through the
// interactive, tunnel and launch-spec paths, and a leading "-" is refused in remote host and user
// name too.
TEST(SSHCommandBuilder, reportsValidationErrorsInsteadOfAVector) {
    auto profile = plainProfile("a b");
    EXPECT_EQ(SSHCommandBuilder::buildInteractiveArguments(profile).error(),
              SSHValidationError::invalidHostname("a b"));
    EXPECT_EQ(SSHCommandBuilder::buildTunnelArguments(plainRule(), profile).error(),
              SSHValidationError::invalidHostname("a b"));
    auto rule = plainRule();
    rule.remoteHost = "-db";
    EXPECT_EQ(SSHCommandBuilder::buildTunnelArguments(rule, plainProfile()).error(),
              SSHValidationError::invalidRemoteHost("-db"));
    EXPECT_EQ(SSHCommandBuilder::ssh(profile, 24, 80).error(),
              SSHValidationError::invalidHostname("a b"));
    EXPECT_EQ(SSHCommandBuilder::quickSSH("h", "-l", std::nullopt, 24, 80).error(),
              SSHValidationError::invalidUsername("-l"));
}

// Rows 1 and columns 3 are raised to the floors 2 and 10; the spec adds no environment and starts
// in the password-database home.
TEST(SSHCommandBuilder, launchSpecsRunTheClientFromTheHomeDirectoryWithFloors) {
    auto profile = plainProfile("web1");
    const auto spec = SSHCommandBuilder::ssh(profile, 1, 3).value();
    EXPECT_EQ(spec.executablePath, "/usr/bin/ssh");
    EXPECT_EQ(spec.arguments, SSHCommandBuilder::buildInteractiveArguments(profile).value());
    EXPECT_TRUE(spec.environment.empty());
    EXPECT_EQ(spec.workingDirectory, homeFromPasswordDatabase());
    EXPECT_EQ(spec.initialRows, 2);
    EXPECT_EQ(spec.initialCols, 10);

    // Sizes of 40 by 120 are above the floors and pass through unchanged.
    const auto quick = SSHCommandBuilder::quickSSH("h", std::nullopt, 2022, 40, 120).value();
    EXPECT_EQ(quick.arguments.front(), "-p");
    EXPECT_EQ(quick.arguments[1], "2022");
    EXPECT_EQ(quick.initialRows, 40);
    EXPECT_EQ(quick.initialCols, 120);
    EXPECT_EQ(quick.workingDirectory, homeFromPasswordDatabase());
}

TEST(SSHCommandBuilder, expandsTildeFromThePasswordDatabase) {
    const std::string home = homeFromPasswordDatabase();
    const std::string user = userNameFromPasswordDatabase();
    ASSERT_FALSE(home.empty());
    // When home is "/", joining it with "/My Keys/id" would give "//My Keys/id", so homeBase drops
    // the lone slash from the expected value.
    const std::string homeBase = home == "/" ? "" : home;
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~"), home);
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~/My Keys/id"), homeBase + "/My Keys/id");
    // "~user" for the current user maps to the same home. An unknown user, a "~" after the start,
    // or a trailing "~" leaves the text unchanged.
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~" + user + "/k"), homeBase + "/k");
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~" + user), home);
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~no-such-user-zq9/k"), "~no-such-user-zq9/k");
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("/etc/~/k"), "/etc/~/k");
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("k~"), "k~");
    // The test needs a root entry in the password database and fails rather than skips without
    // one.
    const passwd* rootEntry = ::getpwnam("root");
    ASSERT_NE(rootEntry, nullptr);
    EXPECT_EQ(SSHCommandBuilder::expandTildePath("~root/.ssh/id"),
              std::string(rootEntry->pw_dir) + "/.ssh/id");

    // The padded identity is trimmed before expansion; index 3 is the value after "-p", "22",
    // "-i".
    auto profile = plainProfile();
    profile.identityFilePath = "  ~/k  ";
    const auto arguments = SSHCommandBuilder::buildInteractiveArguments(profile).value();
    EXPECT_EQ(arguments[3], homeBase + "/k");
}

// All three builders end with "--" and the destination, so the destination can never be parsed as
// an option; the padded user and host are trimmed to "root@h".
TEST(SSHCommandBuilder, everyVectorEndsWithTheSeparatorAndTheDestination) {
    auto profile = plainProfile(" h ");
    profile.username = " root ";
    for (const auto& arguments :
         {SSHCommandBuilder::buildInteractiveArguments(profile).value(),
          SSHCommandBuilder::buildTunnelArguments(plainRule(), profile).value(),
          SSHCommandBuilder::buildQuickSSHArguments(" h ", " root ", 22).value()}) {
        ASSERT_GE(arguments.size(), 2u);
        EXPECT_EQ(arguments[arguments.size() - 2], "--");
        EXPECT_EQ(arguments.back(), "root@h");
    }
    EXPECT_EQ(SSHCommandBuilder::destinationToken(plainProfile("h")), "h");
}

// ---- The real client as oracle ----------------------------------------------------------------

// Keys whose values the vectors are meant to set; every other line of "ssh -G" must stay exactly
// as for a bare "ssh -G -F none -- host", so no unrequested option slips in.
const std::set<std::string> kIntendedKeys{"host",
                                          "hostname",
                                          "user",
                                          "port",
                                          "identityfile",
                                          "proxyjump",
                                          "forwardagent",
                                          "serveraliveinterval",
                                          "serveralivecountmax",
                                          "batchmode",
                                          "exitonforwardfailure",
                                          "localforward",
                                          "remoteforward",
                                          "dynamicforward",
                                          "requesttty",
                                          "sessiontype"};

// An empty user or identity, a port of 22 and false flags describe what the client reports when
// the vector sets nothing for that key.
struct Intended {
    std::string hostname;
    std::string user; // empty: the client's default user
    std::int64_t port = 22;
    std::string identityFile; // empty: the client's defaults
    std::string proxyJump;
    bool forwardAgent = false;
    std::int64_t serverAliveInterval = 0;
    bool tunnel = false;
    // forwardKey names the one forwarding key that must hold forwardValue; the other two
    // forwarding keys must print nothing.
    std::string forwardKey; // "localforward", ...
    std::string forwardValue;
};

// Only A to Z are lowered, so the bytes of non-ASCII host names are compared unchanged.
std::string asciiLower(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

class SSHClientOracleTest : public ::testing::Test {
protected:
    // The baseline resolves a bare host with "-F none", so no configuration file is read; every
    // key outside kIntendedKeys must later match it.
    void SetUp() override {
        if (!testing::sshClientAvailable()) {
            GTEST_SKIP() << "/usr/bin/ssh is not installed";
        }
        m_baseline = resolveWithSSH({"-F", "none"}, {"--", "baseline-host"}, m_clientHome.path());
        ASSERT_EQ(m_baseline.exitStatus, 0) << m_baseline.errors;
    }

    // Checks the resolved configuration against what the vector was meant to say.
    void expectResolvesTo(const Arguments& arguments, const Intended& intended) {
        // "-F none" keeps configuration files out, so only the vector under test shapes the
        // result.
        const auto resolved = resolveWithSSH({"-F", "none"}, arguments, m_clientHome.path());
        ASSERT_EQ(resolved.exitStatus, 0) << resolved.errors;
        // The client lower-cases most host names, but not all (a name with "%" keeps its case).
        EXPECT_EQ(asciiLower(resolved.first("hostname")), asciiLower(intended.hostname));
        // An empty intended user means the client's default, which is taken from the baseline.
        EXPECT_EQ(resolved.first("user"),
                  intended.user.empty() ? m_baseline.first("user") : intended.user);
        EXPECT_EQ(resolved.first("port"), std::to_string(intended.port));
        // Without an identity, the client's whole default key list must match the baseline.
        EXPECT_EQ(resolved.all("identityfile"), intended.identityFile.empty()
                                                    ? m_baseline.all("identityfile")
                                                    : Arguments{intended.identityFile});
        EXPECT_EQ(resolved.first("proxyjump"), intended.proxyJump);
        EXPECT_EQ(resolved.first("forwardagent"), intended.forwardAgent ? "yes" : "no");
        EXPECT_EQ(resolved.first("serveraliveinterval"),
                  std::to_string(intended.serverAliveInterval));
        // The count is 3 in every case, matching the ServerAliveCountMax=3 option that each
        // builder adds.
        EXPECT_EQ(resolved.first("serveralivecountmax"), "3");
        EXPECT_EQ(resolved.first("batchmode"), intended.tunnel ? "yes" : "no");
        EXPECT_EQ(resolved.first("exitonforwardfailure"), intended.tunnel ? "yes" : "no");
        // Tunnels run with -N, which the client reports as session type none.
        EXPECT_EQ(resolved.first("sessiontype"), intended.tunnel ? "none" : "default");
        for (const char* key : {"localforward", "remoteforward", "dynamicforward"}) {
            EXPECT_EQ(resolved.all(key),
                      intended.forwardKey == key ? Arguments{intended.forwardValue} : Arguments{})
                << key;
        }
        // Everything outside the intended keys must match the baseline, so any option the vector
        // sets by mistake shows up here.
        std::multimap<std::string, std::string> rest;
        std::multimap<std::string, std::string> baselineRest;
        for (const auto& [key, value] : resolved.values) {
            if (!kIntendedKeys.count(key)) {
                rest.emplace(key, value);
            }
        }
        for (const auto& [key, value] : m_baseline.values) {
            if (!kIntendedKeys.count(key)) {
                baselineRest.emplace(key, value);
            }
        }
        EXPECT_EQ(rest, baselineRest);
    }

    // Declared before m_baseline so it is constructed first; it is created under /tmp.
    TemporaryDirectory m_clientHome; // HOME of the client: keeps any real ~/.ssh out
    SSHResolvedConfig m_baseline;
};

TEST_F(SSHClientOracleTest, resolvesInteractiveAndTunnelVectorsAsIntended) {
    // Key files the client must see: it silently drops "-i" files that do not exist. They live
    // under the real home directory so that the "~" forms are exercised end to end.
    std::unique_ptr<TemporaryDirectory> keyFolder;
    // The key folder is created under the real home so the "~" forms resolve into it; if the
    // constructor throws, the test is skipped rather than failed.
    try {
        keyFolder = std::make_unique<TemporaryDirectory>(homeFromPasswordDatabase());
    } catch (const std::exception&) {
        GTEST_SKIP() << "home directory is not writable";
    }
    // Only the generated folder name is kept, to build "~/<folder>/..." paths.
    const std::string folderName = std::filesystem::path(keyFolder->path()).filename().string();
    const std::string spacedKey = keyFolder->writeFile("My Keys/id ed25519", "key");
    const std::string plainKey = keyFolder->writeFile("id_rsa", "key");

    struct Case {
        const char* name;
        std::function<void(SSHHostProfile&)> change;
        Intended intended;
    };
    const std::string user = userNameFromPasswordDatabase();
    const Case cases[] = {
        {"bare host", [](SSHHostProfile&) {}, {.hostname = "web1"}},
        {"user, port, agent, keep-alive",
         [](SSHHostProfile& p) {
             p.username = "deploy";
             p.port = 2222;
             p.forwardAgent = true;
             p.keepAliveIntervalSec = 45;
         },
         {.hostname = "web1",
          .user = "deploy",
          .port = 2222,
          .forwardAgent = true,
          .serverAliveInterval = 45}},
        {"key under ~ with spaces",
         [&](SSHHostProfile& p) {
             // The spaces around the path are trimmed, while the spaces inside must survive as
             // part of one argument, since no shell splits the vector.
             p.identityFilePath = " ~/" + folderName + "/My Keys/id ed25519 ";
         },
         {.hostname = "web1", .identityFile = spacedKey}},
        {"key under ~user",
         [&](SSHHostProfile& p) { p.identityFilePath = "~" + user + "/" + folderName + "/id_rsa"; },
         {.hostname = "web1", .identityFile = plainKey}},
        {"jump list and padded fields",
         [](SSHHostProfile& p) {
             // Mixed case is allowed because expectResolvesTo compares host names after lowering
             // ASCII letters.
             p.hostname = "  Inner.Example  ";
             p.username = " admin ";
             p.proxyJump = " ops@bastion:2200,gw ";
             // 65535 is the highest port the client accepts, so it tests the upper bound.
             p.port = 65535;
         },
         {.hostname = "Inner.Example",
          .user = "admin",
          .port = 65535,
          .proxyJump = "ops@bastion:2200,gw"}},
        {"dollar user, non-ASCII host",
         [](SSHHostProfile& p) {
             // A "$" in the user and a non-ASCII host must reach the client byte for byte.
             p.username = "svc$";
             p.hostname = "d\u00fc\u015f\u00fcn.example";
         },
         {.hostname = "d\u00fc\u015f\u00fcn.example", .user = "svc$"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = plainProfile();
        c.change(profile);
        const auto arguments = SSHCommandBuilder::buildInteractiveArguments(profile);
        ASSERT_TRUE(arguments.hasValue()) << arguments.error().description();
        expectResolvesTo(arguments.value(), c.intended);
    }

    struct TunnelCase {
        const char* name;
        SSHTunnelKind kind;
        std::string bind;
        std::int64_t keepAlive;
        std::string forwardKey;
        std::string forwardValue;
        std::string remoteHost = "db.internal";
    };
    // Expected values use the client's bracket form "[bind]:port [host]:port". The padded "
    // localhost " is trimmed, an address already in brackets is not bracketed twice, and the SOCKS
    // kind has only the bind part.
    const TunnelCase tunnels[] = {
        {"local", SSHTunnelKind::local, "127.0.0.1", 0, "localforward",
         "[127.0.0.1]:8080 [db.internal]:5432"},
        {"remote", SSHTunnelKind::remote, "0.0.0.0", 20, "remoteforward",
         "[0.0.0.0]:8080 [db.internal]:5432"},
        {"SOCKS", SSHTunnelKind::dynamicSOCKS5, " localhost ", 3600, "dynamicforward",
         "[localhost]:8080"},
        {"IPv6 bind and remote", SSHTunnelKind::local, "::1", 0, "localforward",
         "[::1]:8080 [fe80::1]:5432", "fe80::1"},
        {"IPv6 already in brackets", SSHTunnelKind::remote, "[::]", 0, "remoteforward",
         "[::]:8080 [2001:db8::5]:5432", "[2001:db8::5]"},
        {"IPv6 SOCKS", SSHTunnelKind::dynamicSOCKS5, " ::1 ", 0, "dynamicforward", "[::1]:8080"},
    };
    for (const auto& t : tunnels) {
        SCOPED_TRACE(t.name);
        auto profile = plainProfile("bastion");
        profile.username = "ops";
        // Agent forwarding is switched on, yet the expectation below leaves forwardAgent false, so
        // the test checks that tunnels drop it.
        profile.forwardAgent = true;
        profile.keepAliveIntervalSec = t.keepAlive;
        profile.identityFilePath = "~/" + folderName + "/id_rsa";
        profile.proxyJump = "gw";
        auto rule = plainRule(t.kind);
        rule.localBindAddress = t.bind;
        rule.remoteHost = t.remoteHost;
        const auto arguments = SSHCommandBuilder::buildTunnelArguments(rule, profile);
        ASSERT_TRUE(arguments.hasValue()) << arguments.error().description();
        expectResolvesTo(arguments.value(), {.hostname = "bastion",
                                             .user = "ops",
                                             .identityFile = plainKey,
                                             .proxyJump = "gw",
                                             .serverAliveInterval = t.keepAlive ? t.keepAlive : 30,
                                             .tunnel = true,
                                             .forwardKey = t.forwardKey,
                                             .forwardValue = t.forwardValue});
    }
}

// Random hostile text in every field: either validation fails with the error of the first bad
// field, or the client reads exactly the intended destination and nothing else.
class HostileText {
public:
    // The fixed seed makes every run generate the same sequence, so a failing iteration can be
    // repeated.
    explicit HostileText(std::uint32_t seed)
        : m_random(seed) {}

    // A plausible word with hostile pieces mixed in: controls, spaces, quotes, "-" prefixes, "@",
    // ";", "$", backquotes, shell metacharacters and non-ASCII text.
    std::string make(const std::vector<std::string>& extraPieces = {}) {
        static const std::vector<std::string> kHostile{
            " ",  "\t",     "\n",     "\r",     "\x01",   "\x1b",   "\x7f",   "\"", "'", "`",
            "$",  "@",      ";",      "|",      "&",      "(",      ")",      "{",  "}", "<",
            ">",  "\\",     "#",      "!",      "*",      "?",      "=",      "~",  ",", "-",
            "-o", "\u00e9", "\u015f", "\u00a0", "\u2028", "\u65e5", "\u3000", "%",  "+", "^"};
        static const std::vector<std::string> kWords{"web",    "db1", "Gate",     "x",
                                                     "node-7", "a_b", "h.example"};
        std::string text = pick(kWords);
        // Half of the values stay clean so that whole profiles regularly pass validation.
        const int insertions = chance(50) ? 0 : 1 + static_cast<int>(m_random() % 3);
        for (int i = 0; i < insertions; ++i) {
            // When extra pieces are given, about one insertion in four uses them instead of the
            // hostile list.
            const bool useExtra = !extraPieces.empty() && m_random() % 4 == 0;
            const std::string piece = useExtra ? pick(extraPieces) : pick(kHostile);
            const std::size_t at = m_random() % 3 == 0 ? 0 : text.size();
            text.insert(at, piece);
        }
        return text;
    }

    // The range is inclusive at both ends: number(-3, 70000) draws from 70004 values.
    std::int64_t number(std::int64_t low, std::int64_t high) {
        return low +
               static_cast<std::int64_t>(m_random() % static_cast<std::uint64_t>(high - low + 1));
    }
    // chance(30) holds when the draw modulo 100 is below 30, that is in 30 of 100 outcomes.
    bool chance(int percent) { return static_cast<int>(m_random() % 100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& list) {
        return list[m_random() % list.size()];
    }

private:
    std::mt19937 m_random;
};

std::string trimmedForTest(const std::string& text) {
    // The same white space that the builders trim, written out independently.
    static const std::vector<std::string> kSpaces{" ",      "\t",     "\n",     "\r",
                                                  "\x0b",   "\x0c",   "\u0085", "\u00a0",
                                                  "\u2028", "\u2029", "\u3000", "\u2003"};
    std::string result = text;
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& space : kSpaces) {
            if (result.size() >= space.size() && result.compare(0, space.size(), space) == 0) {
                result.erase(0, space.size());
                changed = true;
            }
            if (result.size() >= space.size() &&
                result.compare(result.size() - space.size(), space.size(), space) == 0) {
                result.erase(result.size() - space.size());
                changed = true;
            }
        }
    }
    return result;
}

TEST_F(SSHClientOracleTest, hostileFieldsFailValidationOrReachTheClientExactlyAsIntended) {
    TemporaryDirectory keys;
    HostileText hostile(20261212);
    int accepted = 0;
    int refused = 0;
    int tunnelsAccepted = 0;
    for (int iteration = 0; iteration < 300; ++iteration) {
        auto profile = plainProfile(hostile.make());
        profile.username = hostile.chance(30) ? "" : hostile.make();
        // Most ports fall in 1 to 65535; the wider draw also produces 0, negatives and values
        // above 65535.
        profile.port = hostile.chance(85) ? hostile.number(1, 65535) : hostile.number(-3, 70000);
        // Key names avoid "%" and "${", which the client expands in key paths by design.
        std::string keyName = hostile.make({"/", "sub/"});
        std::erase(keyName, '%');
        std::erase(keyName, '{');
        // Forty percent of identities are empty; of the rest, one in ten is a bare relative name
        // and the others lie under the keys folder.
        profile.identityFilePath =
            hostile.chance(40) ? "" : (hostile.chance(10) ? keyName : keys.path() + "/" + keyName);
        // Jump hops avoid "/" and ":" pieces (hop syntax that the client reads as host:port).
        profile.proxyJump = hostile.chance(50) ? "" : hostile.make({",", "u@"});
        profile.forwardAgent = hostile.chance(50);
        profile.keepAliveIntervalSec =
            hostile.chance(85) ? hostile.number(0, 3600) : hostile.number(-5, 4000);
        // These fields never enter a vector, and no error kind for them is accepted below, so
        // hostile text here must not affect validation.
        profile.name = hostile.make();
        profile.notes = hostile.make();
        profile.groupName = hostile.make();
        profile.tags = {hostile.make()};

        // The kinds are copied into a vector because pick takes only vectors.
        auto rule = plainRule(hostile.pick(
            std::vector<SSHTunnelKind>(kAllSSHTunnelKinds.begin(), kAllSSHTunnelKinds.end())));
        rule.localBindAddress = hostile.chance(50) ? "127.0.0.1" : hostile.make();
        // 0 and 65536 lie just outside the valid port range, so the rule's bounds get exercised.
        rule.localPort = hostile.number(0, 65536);
        rule.remoteHost = hostile.make();
        rule.remotePort = hostile.number(0, 65536);

        // The trace prints every hostile field of the iteration, so a failure names its exact
        // input.
        SCOPED_TRACE(::testing::Message()
                     << "iteration " << iteration << " host [" << profile.hostname << "] user ["
                     << profile.username << "] key [" << profile.identityFilePath << "] jump ["
                     << profile.proxyJump << "] bind [" << rule.localBindAddress << "] remote ["
                     << rule.remoteHost << "]");
        const auto interactive = SSHCommandBuilder::buildInteractiveArguments(profile);
        const auto tunnel = SSHCommandBuilder::buildTunnelArguments(rule, profile);
        // When the profile fails, the tunnel built from the same profile must fail too.
        if (!interactive) {
            ++refused;
            // The error names the first failing field with its stored value.
            const auto& error = interactive.error();
            // Each error must carry the field's stored value, untrimmed, or the stored number for
            // port and keep-alive.
            switch (error.kind()) {
            case SSHValidationError::Kind::emptyHostname:
                EXPECT_TRUE(trimmedForTest(profile.hostname).empty());
                break;
            case SSHValidationError::Kind::invalidHostname:
                EXPECT_EQ(error.text(), profile.hostname);
                break;
            case SSHValidationError::Kind::invalidPort:
                EXPECT_EQ(error.number(), profile.port);
                break;
            case SSHValidationError::Kind::invalidUsername:
                EXPECT_EQ(error.text(), profile.username);
                break;
            case SSHValidationError::Kind::invalidIdentityPath:
                EXPECT_EQ(error.text(), profile.identityFilePath);
                break;
            case SSHValidationError::Kind::invalidProxyJump:
                EXPECT_EQ(error.text(), profile.proxyJump);
                break;
            case SSHValidationError::Kind::invalidKeepAlive:
                EXPECT_EQ(error.number(), profile.keepAliveIntervalSec);
                break;
            default:
                ADD_FAILURE() << "unexpected error " << error.description();
            }
            EXPECT_FALSE(tunnel.hasValue());
            continue;
        }
        ++accepted;
        const std::string key = trimmedForTest(profile.identityFilePath);
        std::string expectedKey;
        // Absolute key paths are created on disk because the client drops "-i" files that do not
        // exist; if creation fails, the expected key is empty and the default list is expected.
        if (!key.empty() && key.front() == '/') {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(key).parent_path(), ignored);
            std::ofstream(key) << "key";
            expectedKey = std::filesystem::exists(key) ? key : "";
        }
        const std::string relativeKey = key.empty() || key.front() == '/' ? "" : key;
        if (!relativeKey.empty()) {
            continue; // a relative path names a file under the client's own directory; skip it
        }
        // A hop with nothing before or after its "@" passes the hop rules but not the client,
        // which refuses the whole list; it never reaches another host.
        bool malformedHop = false;
        // Appending "," makes every hop, the last one included, end at a comma the loop can find;
        // an empty hop between two commas is not counted here.
        const std::string jumps = trimmedForTest(profile.proxyJump) + ",";
        for (std::size_t start = 0, comma; (comma = jumps.find(',', start)) != std::string::npos;
             start = comma + 1) {
            const std::string hop = jumps.substr(start, comma - start);
            // Only a hop starting or ending with "@" counts: in "u@,gw" the hop "u@" ends with
            // "@", so the whole list is malformed.
            malformedHop |= !hop.empty() && (hop.front() == '@' || hop.back() == '@');
        }
        if (malformedHop) {
            const auto resolved =
                resolveWithSSH({"-F", "none"}, interactive.value(), m_clientHome.path());
            // The client must refuse the list and name the -J argument in its diagnostics.
            EXPECT_NE(resolved.exitStatus, 0);
            EXPECT_NE(resolved.errors.find("Invalid -J argument"), std::string::npos)
                << resolved.errors;
            continue;
        }
        // The client should see the trimmed text fields, with port and keep-alive exactly as
        // stored.
        Intended intended{.hostname = trimmedForTest(profile.hostname),
                          .user = trimmedForTest(profile.username),
                          .port = profile.port,
                          .identityFile = expectedKey,
                          .proxyJump = trimmedForTest(profile.proxyJump),
                          .forwardAgent = profile.forwardAgent,
                          .serverAliveInterval = profile.keepAliveIntervalSec};
        expectResolvesTo(interactive.value(), intended);

        // Since the profile already passed, a tunnel failure must be exactly the rule's own
        // validate() error.
        if (!tunnel) {
            const auto ruleError = rule.validate();
            ASSERT_TRUE(ruleError.has_value());
            EXPECT_EQ(tunnel.error(), *ruleError);
            continue;
        }
        ++tunnelsAccepted;
        // Tunnel expectations drop the agent, turn on batch mode and exit-on-failure, and replace
        // a keep-alive of 0 with 30.
        intended.forwardAgent = false;
        intended.tunnel = true;
        intended.serverAliveInterval =
            profile.keepAliveIntervalSec ? profile.keepAliveIntervalSec : 30;
        // Bind address and remote host are bracketed in the same way the client prints them in its
        // forward lines.
        const std::string bind =
            "[" + trimmedForTest(rule.localBindAddress) + "]:" + std::to_string(rule.localPort);
        const std::string remote =
            "[" + trimmedForTest(rule.remoteHost) + "]:" + std::to_string(rule.remotePort);
        intended.forwardKey = rule.kind == SSHTunnelKind::local    ? "localforward"
                              : rule.kind == SSHTunnelKind::remote ? "remoteforward"
                                                                   : "dynamicforward";
        // A SOCKS forward has only the bind part; local and remote forwards add the remote part
        // after a space.
        intended.forwardValue =
            rule.kind == SSHTunnelKind::dynamicSOCKS5 ? bind : bind + " " + remote;
        expectResolvesTo(tunnel.value(), intended);
    }
    // The mix must exercise both outcomes, for panes and for tunnels.
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
    RecordProperty("tunnelsAccepted", tunnelsAccepted);
    // The thresholds make sure that, out of 300 iterations, both the refusal path and the accepted
    // paths for panes and tunnels run many times.
    EXPECT_GT(accepted, 60);
    EXPECT_GT(refused, 60);
    EXPECT_GT(tunnelsAccepted, 30);
}

} // namespace
} // namespace vornterm

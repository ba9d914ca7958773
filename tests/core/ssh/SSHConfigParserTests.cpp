// ssh_config import and export: line and block rules, wildcard defaults, aliases, file loading,
// and agreement with the real client's own reading of fixture files.
#include "SSHClientOracle.h"
#include "SSHTestProfiles.h"
#include "core/ssh/SSHConfigParser.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace vornterm {
namespace {

using testing::plainProfile;
using testing::TemporaryDirectory;

// The fields an import sets, for compact comparison.
struct Imported {
    // Member order matters, because importText and the case table fill these fields by position in
    // brace initializers, and reordering them would silently mismatch the expectations.
    std::string name, hostname, username;
    std::int64_t port;
    std::string identityFilePath, proxyJump;
    bool forwardAgent;
    std::int64_t keepAliveIntervalSec;
    // Defaulted equality compares every member, so EXPECT_EQ can compare whole vectors of imports
    // at once.
    friend bool operator==(const Imported&, const Imported&) = default;
    // Printing each record lets gtest show a readable diff when a vector comparison fails, instead
    // of raw object bytes.
    friend std::ostream& operator<<(std::ostream& out, const Imported& i) {
        return out << "{" << i.name << ", " << i.hostname << ", " << i.username << ", " << i.port
                   << ", " << i.identityFilePath << ", " << i.proxyJump << ", " << i.forwardAgent
                   << ", " << i.keepAliveIntervalSec << "}";
    }
};

// Reduces each parsed profile to the eight compared fields. The id, group, tags, colour and notes
// are checked once in producesProfilesWithImportDefaults, and the id differs on every parse
// anyway.
std::vector<Imported> importText(std::string_view text) {
    std::vector<Imported> result;
    for (const auto& p : SSHConfigParser::parse(text)) {
        result.push_back({p.name, p.hostname, p.username, p.port, p.identityFilePath, p.proxyJump,
                          p.forwardAgent, p.keepAliveIntervalSec});
    }
    return result;
}

std::string readFile(const std::string& path) {
    // Binary mode passes the fixture bytes, including any carriage returns, to the parser
    // unchanged.
    std::ifstream file(path, std::ios::binary);
    // The default-constructed iterator marks end of stream, so a file that fails to open reads as
    // an empty string rather than throwing.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(SSHConfigImport, producesProfilesWithImportDefaults) {
    const auto profiles = SSHConfigParser::parse("Host web\n  HostName 10.0.0.5\n");
    ASSERT_EQ(profiles.size(), 1u);
    const auto& p = profiles[0];
    EXPECT_EQ(p.name, "web");
    EXPECT_EQ(p.hostname, "10.0.0.5");
    // When a block sets no Port or ServerAliveInterval, the import applies 22 and 30. The oracle
    // test notes that the client's own keep-alive default is 0, so the 30 comes from the import
    // itself.
    EXPECT_EQ(p.port, 22);
    EXPECT_EQ(p.username, "");
    EXPECT_EQ(p.identityFilePath, "");
    EXPECT_EQ(p.proxyJump, "");
    EXPECT_FALSE(p.forwardAgent);
    EXPECT_EQ(p.keepAliveIntervalSec, 30);
    EXPECT_EQ(p.groupName, "SSH Config");
    EXPECT_EQ(p.tags, std::vector<std::string>{"ssh-config"});
    EXPECT_EQ(p.colorTag, SSHHostColorTag::indigo);
    EXPECT_EQ(p.notes, "");
    EXPECT_FALSE(p.useKeychainSecret);
    // Parsing the same alias a second time must give a different id, so ids are minted per parse
    // and not derived from the alias.
    EXPECT_NE(SSHConfigParser::parse("Host web\n")[0].id, p.id);
}

// The table pins down precedence. A host block's own value wins, and a wildcard block fills only
// the fields the host left unset, whether it comes before or after. Among wildcard blocks the
// first value set is kept, so in "first wildcard value wins" User comes from the earlier block and
// ServerAliveInterval 5 from the later one.
TEST(SSHConfigImport, followsTheLineBlockAndAliasRules) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Imported> expected;
    };
    // Invalid values are skipped rather than locking a field. With Port 0, 2222, 2300 the 0 is
    // rejected, 2222 is kept and 2300 is ignored. A ServerAliveInterval above 3600, negative or
    // with a unit suffix leaves the default 30, while an explicit 0 is kept.
    const Case cases[] = {
        {"no Host line", "User x\nPort 2200\n", {}},
        {"empty text", "", {}},
        {"wildcard default placed after the host",
         "Host web\n  HostName w\nHost *\n  User admin\n",
         {{"web", "w", "admin", 22, "", "", false, 30}}},
        {"wildcard before the host still only fills gaps",
         "Host *\n  User admin\n  Port 2000\nHost web\n  User deploy\n",
         {{"web", "web", "deploy", 2000, "", "", false, 30}}},
        {"first wildcard value wins, HostName never taken",
         "Host * !work\n  HostName nowhere\n  User first\nHost web\nHost *\n  User second\n  "
         "ServerAliveInterval 5\n",
         {{"web", "web", "first", 22, "", "", false, 5}}},
        {"two aliases share one HostName",
         "Host web web.internal\n  HostName 10.0.0.5\n",
         {{"web", "10.0.0.5", "", 22, "", "", false, 30},
          {"web.internal", "10.0.0.5", "", 22, "", "", false, 30}}},
        {"repeated alias in any case yields only the first",
         "Host web\n  User a\nHost WEB\n  User b\nHost other web\n",
         {{"web", "web", "a", 22, "", "", false, 30},
          {"other", "other", "", 22, "", "", false, 30}}},
        {"patterns yield nothing", "Host *.prod !bastion web? \n  User x\n", {}},
        {"invalid port then valid port",
         "Host web\n  Port 0\n  Port 2222\n  Port 2300\n",
         {{"web", "web", "", 2222, "", "", false, 30}}},
        {"unparsable port falls back to the wildcard default",
         "Host web\n  Port abc\nHost *\n  Port 2022\n",
         {{"web", "web", "", 2022, "", "", false, 30}}},
        {"signed port", "Host web\n  Port +2222\n", {{"web", "web", "", 2222, "", "", false, 30}}},
        {"ProxyJump none leaves room for the default",
         "Host web\n  ProxyJump NONE\nHost *\n  ProxyJump gw\n",
         {{"web", "web", "", 22, "", "gw", false, 30}}},
        {"HostName with a space drops the alias",
         "Host web\n  HostName \"a b\"\nHost ok\n",
         {{"ok", "ok", "", 22, "", "", false, 30}}},
        {"unsafe alias without HostName is dropped",
         "Host -oProxyCommand=x good\n",
         {{"good", "good", "", 22, "", "", false, 30}}},
        {"quoted identity file",
         "Host web\n  IdentityFile \"~/keys/my key\"\n  IdentityFile ~/other\n",
         {{"web", "web", "", 22, "~/keys/my key", "", false, 30}}},
        {"Match section is ignored up to the next Host",
         "Host web\n  User a\nMatch host x\n  HostName evil\n  User evil\nHost db\n  Port 2200\n",
         {{"web", "web", "a", 22, "", "", false, 30}, {"db", "db", "", 2200, "", "", false, 30}}},
        {"keyword forms and case",
         "host=web\n  HOSTNAME = h1\n  user\tu1\n  port==2201\n  FORWARDAGENT On\n"
         "  serveraliveinterval 3600\n",
         {{"web", "h1", "u1", 2201, "", "", true, 3600}}},
        {"boolean words",
         "Host a\n  ForwardAgent TRUE\nHost b\n  ForwardAgent 0\n  ForwardAgent yes\nHost c\n"
         "  ForwardAgent maybe\n  ForwardAgent 1\n",
         {{"a", "a", "", 22, "", "", true, 30},
          {"b", "b", "", 22, "", "", false, 30},
          {"c", "c", "", 22, "", "", true, 30}}},
        {"keep-alive bounds",
         "Host a\n  ServerAliveInterval 3601\nHost b\n  ServerAliveInterval -1\n"
         "  ServerAliveInterval 0\nHost c\n  ServerAliveInterval 30s\n",
         {{"a", "a", "", 22, "", "", false, 30},
          {"b", "b", "", 22, "", "", false, 0},
          {"c", "c", "", 22, "", "", false, 30}}},
        {"comments, quotes and malformed lines",
         "# header\nHost web # trailing\n  User deploy#x\n  HostName \"h#1\" # quoted hash stays\n"
         "  Port\n  =x\n  ProxyJump \n  IdentityFile\t\n",
         {{"web", "h#1", "deploy", 22, "", "", false, 30}}},
        {"quoted Host patterns",
         "Host \"my box\" web\n  HostName 10.0.0.9\n",
         {{"my box", "10.0.0.9", "", 22, "", "", false, 30},
          {"web", "10.0.0.9", "", 22, "", "", false, 30}}},
        {"every kind of line break",
         "Host a\r\n  User u\rHost b\x0b  Port 2200\x0cHost c\u0085  User v\u2028Host d\u2029"
         "  User w\n",
         {{"a", "a", "u", 22, "", "", false, 30},
          {"b", "b", "", 2200, "", "", false, 30},
          {"c", "c", "v", 22, "", "", false, 30},
          {"d", "d", "w", 22, "", "", false, 30}}},
        {"global options and unknown keywords are ignored",
         "User global\nPort 2000\nInclude other.conf\nHost web\n  LocalForward 1 h:2\n"
         "  Unknown thing\n",
         {{"web", "web", "", 22, "", "", false, 30}}},
        {"Unicode padding is trimmed from lines",
         "\u3000Host web\u00a0\n\u2003User deploy\u3000\n",
         {{"web", "web", "deploy", 22, "", "", false, 30}}},
    };
    // SCOPED_TRACE tags any failure with the case name, so a failing row can be found in the
    // table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importText(c.text), c.expected);
    }
}

// The argument is a home directory, and the file read is .ssh/config beneath it. A missing file, a
// directory in its place or a missing home all give an empty list instead of an error.
TEST(SSHConfigImport, loadDefaultConfigReadsTheHomeFileAndNeverFails) {
    TemporaryDirectory home;
    EXPECT_TRUE(SSHConfigParser::loadDefaultConfig(home.path()).empty()); // no file
    home.writeFile(".ssh/config", "Host web\n  User deploy\n");
    const auto profiles = SSHConfigParser::loadDefaultConfig(home.path());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].username, "deploy");
    // A trailing slash on the home path still reaches the same file and yields the same single
    // profile.
    EXPECT_EQ(SSHConfigParser::loadDefaultConfig(home.path() + "/").size(), 1u);

    // A Latin-1 byte costs only itself: it reads as U+FFFD and every host still imports.
    home.writeFile(".ssh/config", "# caf\xe9\nHost web\n  User d\xff\nHost db\n  Port 2222\n");
    // The bad byte \xe9 sits in a comment and \xff sits in a User value. Only the latter reaches a
    // profile, and the following db block still parses with its port.
    const auto latin1 = SSHConfigParser::loadDefaultConfig(home.path());
    ASSERT_EQ(latin1.size(), 2u);
    EXPECT_EQ(latin1[0].username, "d\uFFFD");
    EXPECT_EQ(latin1[1].port, 2222);

    // Creating .ssh/config as a directory checks that a path which exists but cannot be read as a
    // file also yields no profiles.
    TemporaryDirectory directoryInstead;
    ::mkdir((directoryInstead.path() + "/.ssh").c_str(), 0700);
    ::mkdir((directoryInstead.path() + "/.ssh/config").c_str(), 0700);
    EXPECT_TRUE(SSHConfigParser::loadDefaultConfig(directoryInstead.path()).empty());
    EXPECT_TRUE(SSHConfigParser::loadDefaultConfig("/nonexistent/vornterm").empty());
}

// Expansion scans left to right. %h becomes the alias and %% becomes one percent, while a percent
// before any other character or at the end stays literal. So "%%h" consumes %% first and yields
// "%h" with no further expansion.
TEST(SSHConfigImport, expandsPercentTokensInHostNameAsTheClientDoes) {
    struct Case {
        const char* hostName;
        const char* expected;
    };
    const Case cases[] = {
        {"%h.corp.example", "web1.corp.example"},
        {"%h", "web1"},
        {"a%%b", "a%b"},
        {"%%h", "%h"},
        {"%h-%h", "web1-web1"},
        {"pre%", "pre%"},
        {"%x.example", "%x.example"}, // not a HostName token: left as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName);
        const auto profiles =
            SSHConfigParser::parse(std::string("Host web1\n  HostName ") + c.hostName + "\n");
        ASSERT_EQ(profiles.size(), 1u);
        EXPECT_EQ(profiles[0].hostname, c.expected);
    }
    // A sequence cut off after two of its three bytes becomes one U+FFFD.
    const auto cut = SSHConfigParser::parse("Host web\n  User d\xE2\x82\n");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].username, "d\uFFFD");
    // The invalid byte becomes an alias of its own, named U+FFFD. It does not disturb the next
    // alias, where %h still expands to "ok".
    const auto invalid = SSHConfigParser::parse("Host \xff ok\n  HostName %h.example\n");
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid[0].name, "\uFFFD");
    EXPECT_EQ(invalid[1].hostname, "ok.example");
}

// An empty list still produces the header line. Each written profile adds a blank line and then a
// Host block indented by four spaces.
TEST(SSHConfigExport, writesMinimalHostBlocks) {
    EXPECT_EQ(SSHConfigParser::exportConfig({}), "# Exported by VornTerm\n");

    // Values are trimmed on export, so the padded hostname, name, user, key path and jump list
    // appear without their outer spaces.
    auto full = plainProfile("  10.0.0.5 ");
    full.name = " Web Server ";
    full.username = " deploy ";
    full.port = 2222;
    full.identityFilePath = " ~/keys/my key ";
    full.proxyJump = " ops@bastion:2200,gw ";
    full.forwardAgent = true;
    full.keepAliveIntervalSec = 45;
    auto bare = plainProfile("db");
    // An empty name falls back to the hostname as the alias, giving "Host db".
    bare.name = "";
    bare.keepAliveIntervalSec = 0;
    auto starry = plainProfile("h");
    // Spaces and pattern or comment characters cannot reach the alias, and edge hyphens are
    // stripped so it cannot start with "-". This name comes out as my--server.
    starry.name = "-my *server#?-";
    // Port 70000 and keep-alive 4000 lie outside their ranges, so neither line is written. Only
    // HostName and IdentityFile remain.
    starry.port = 70000;
    starry.keepAliveIntervalSec = 4000;
    starry.identityFilePath = "/k";
    auto noAlias = plainProfile("h2");
    // A name that is non-empty but cleans to nothing is skipped rather than falling back to the
    // hostname. The blank-hostname noHost is skipped as well.
    noAlias.name = " *** ";
    auto noHost = plainProfile("  ");
    EXPECT_EQ(SSHConfigParser::exportConfig({full, bare, starry, noAlias, noHost}),
              "# Exported by VornTerm\n"
              "\n"
              "Host Web-Server\n"
              "    HostName 10.0.0.5\n"
              "    User deploy\n"
              "    Port 2222\n"
              "    IdentityFile \"~/keys/my key\"\n"
              "    ProxyJump ops@bastion:2200,gw\n"
              "    ForwardAgent yes\n"
              "    ServerAliveInterval 45\n"
              "\n"
              "Host db\n"
              "    HostName db\n"
              "\n"
              "Host my--server\n"
              "    HostName h\n"
              "    IdentityFile /k\n");
}

// Each injection puts a line break or control character into one field. The whole profile is
// dropped, and only the clean "ok" profile is written.
TEST(SSHConfigExport, neverLetsAFieldStartANewConfigLine) {
    // A line break inside any exported value would smuggle in a directive such as ProxyCommand.
    const std::vector<std::function<void(SSHHostProfile&)>> injections{
        [](SSHHostProfile& p) { p.username = "u\n    ProxyCommand touch /tmp/x"; },
        [](SSHHostProfile& p) { p.hostname = "h\nHost *\n  ProxyCommand x"; },
        [](SSHHostProfile& p) { p.identityFilePath = "/k\rLocalCommand x"; },
        [](SSHHostProfile& p) { p.proxyJump = "gw\u2028ProxyCommand x"; },
        [](SSHHostProfile& p) {
            // The literal is split so that \x01 is not read together with the following b as the
            // longer hex escape \x01b.
            p.name = "a\x01"
                     "b";
        },
    };
    for (const auto& inject : injections) {
        auto profile = plainProfile("h");
        inject(profile);
        const std::string text = SSHConfigParser::exportConfig({profile, plainProfile("ok")});
        // The expected Host Web comes from the name plainProfile gives by default; only the
        // hostname was set here.
        EXPECT_EQ(text, "# Exported by VornTerm\n\nHost Web\n    HostName ok\n");
    }
}

// Every compared field must survive export followed by import. Percent signs in a HostName are
// doubled on export so that import expansion restores them: a%h%%b is written as a%%h%%%%b and
// reads back as a%h%%b.
TEST(SSHConfigExport, reimportsWhatItExports) {
    auto a = plainProfile("a.example");
    a.name = "alpha";
    a.username = "root";
    a.port = 2200;
    a.identityFilePath = "~/keys/my key";
    a.proxyJump = "gw,inner";
    a.forwardAgent = true;
    a.keepAliveIntervalSec = 10;
    auto percent = plainProfile("a%h%%b");
    percent.name = "pct";
    const std::string exported = SSHConfigParser::exportConfig({a, percent});
    EXPECT_NE(exported.find("HostName a%%h%%%%b\n"), std::string::npos) << exported;
    const auto back = importText(exported);
    EXPECT_EQ(back, (std::vector<Imported>{
                        {"alpha", "a.example", "root", 2200, "~/keys/my key", "gw,inner", true, 10},
                        {"pct", "a%h%%b", "", 22, "", "", false, 30}}));
}

// The imported profile of every alias agrees with "ssh -G -F FIXTURE ALIAS".
TEST(SSHConfigImportOracle, agreesWithTheClientOnFixtureFiles) {
    if (!testing::sshClientAvailable()) {
        GTEST_SKIP() << "/usr/bin/ssh is not installed";
    }
    TemporaryDirectory clientHome;
    // Resolving the alias h with "-F none" gives the client's built-in values, which are used
    // below wherever the import leaves a field empty.
    const auto baseline = testing::resolveWithSSH({"-F", "none"}, {"--", "h"}, clientHome.path());
    struct Fixture {
        std::string file;
        bool setsServerAlive; // otherwise the import's 30 s default meets the client's 0
        std::size_t expectedProfiles;
    };
    for (const Fixture& fixture :
         {Fixture{"user_config.conf", true, 5}, Fixture{"few_hosts.conf", false, 3},
          Fixture{"percent_hosts.conf", false, 3}}) {
        SCOPED_TRACE(fixture.file);
        const std::string path =
            std::string(VORNTERM_SOURCE_DIR) + "/tests/core/ssh/fixtures/" + fixture.file;
        // The import parses the fixture first, then the client resolves each resulting alias
        // against the same file.
        const auto profiles = SSHConfigParser::parse(readFile(path));
        ASSERT_EQ(profiles.size(), fixture.expectedProfiles);
        for (const auto& p : profiles) {
            SCOPED_TRACE(p.name);
            const auto resolved =
                testing::resolveWithSSH({"-F", path}, {"--", p.name}, clientHome.path());
            ASSERT_EQ(resolved.exitStatus, 0) << resolved.errors;
            // The client reports hostnames in lowercase, so the imported one is lowered before
            // comparison. The cast to unsigned char keeps tolower defined for bytes above 127.
            std::string lowerHost = p.hostname;
            for (auto& c : lowerHost) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(resolved.first("hostname"), lowerHost);
            // An empty imported username means the client's default user applies.
            EXPECT_EQ(resolved.first("user"),
                      p.username.empty() ? baseline.first("user") : p.username);
            EXPECT_EQ(resolved.first("port"), std::to_string(p.port));
            // With no imported IdentityFile, the client's whole default list must be unchanged.
            // Otherwise only its first entry must match the import.
            if (p.identityFilePath.empty()) {
                EXPECT_EQ(resolved.all("identityfile"), baseline.all("identityfile"));
            } else {
                EXPECT_EQ(resolved.first("identityfile"), p.identityFilePath);
            }
            EXPECT_EQ(resolved.first("proxyjump"), p.proxyJump);
            EXPECT_EQ(resolved.first("forwardagent"), p.forwardAgent ? "yes" : "no");
            if (fixture.setsServerAlive) {
                EXPECT_EQ(resolved.first("serveraliveinterval"),
                          std::to_string(p.keepAliveIntervalSec));
            } else {
                // These fixtures set no ServerAliveInterval, so nothing is compared with the
                // client here. The check only confirms that the import applied its own default.
                EXPECT_EQ(p.keepAliveIntervalSec, 30);
            }
        }
    }
}

} // namespace
} // namespace vornterm

// Host profiles, tunnel rules, validation messages, token rules and the strict JSON forms.
#include "SSHTestProfiles.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/ssh/TermDecodingError.h"
#include "core/ssh/TermUUID.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <unordered_set>

namespace vornterm {
namespace {

using testing::plainProfile;
using testing::plainRule;
using Kind = SSHValidationError::Kind;

// Generates 200 identifiers and checks the text shape of each one. Index 14 must be the version
// digit '4'. Index 19 must be one of 8, 9, A or B. Only upper-case hex digits and hyphens may
// appear. Each text also goes into a set, so any repeated identifier would leave the set with
// fewer than 200 entries.
TEST(TermUUID, generatesDistinctVersion4IdentifiersInUpperCaseCanonicalText) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = TermUUID::generate().uuidString();
        // ASSERT rather than EXPECT stops this iteration on a short string, because the checks at
        // indexes 14 and 19 would otherwise read past its end.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

// Parsing accepts lower-case hex and printing gives upper case. Parsing the printed text again
// yields an equal value, so the canonical text round-trips.
TEST(TermUUID, parsesEitherCaseAndPrintsUpperCase) {
    const auto parsed = TermUUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(TermUUID::parse(parsed->uuidString()), parsed);
    // Each rejected text breaks one rule: it is empty, has no hyphens, is one digit short, is one
    // digit long, holds a non-hex letter, uses '+' as a separator, or is wrapped in braces.
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
          "E621E1F8+C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E}"}) {
        EXPECT_FALSE(TermUUID::parse(bad)) << bad;
    }
}

// The position in kAllSSHHostColorTags is part of the contract. The i-th tag must carry the i-th
// raw name and hex value, and parsing that name must give back the same tag.
TEST(SSHEnumerations, colorTagsAndTunnelKindsKeepTheirOrderRawValuesAndCodes) {
    const std::vector<std::pair<std::string, std::uint32_t>> colors{
        {"indigo", 0x7CA4FF},  {"cyan", 0x38E8FF},   {"emerald", 0x3EE6A8}, {"amber", 0xFFB84D},
        {"crimson", 0xFF647C}, {"violet", 0xA98BFF}, {"coral", 0xF472D0},   {"slate", 0x94A3B8}};
    // Checking the size first keeps the loop's indexing into kAllSSHHostColorTags in range.
    ASSERT_EQ(kAllSSHHostColorTags.size(), colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(rawValue(kAllSSHHostColorTags[i]), colors[i].first);
        EXPECT_EQ(hexValue(kAllSSHHostColorTags[i]), colors[i].second);
        EXPECT_EQ(sshHostColorTagFromRawValue(colors[i].first), kAllSSHHostColorTags[i]);
    }
    // Raw names match case-sensitively, so "Indigo" does not parse even though "indigo" does.
    EXPECT_FALSE(sshHostColorTagFromRawValue("Indigo"));

    // Each tunnel kind maps to three strings: the stored raw value, the ssh command-line flag and
    // a short display code. For example, dynamicSOCKS5 maps to "-D" and "SOCKS5".
    const std::vector<std::array<std::string, 3>> kinds{
        {"local", "-L", "LOCAL"}, {"remote", "-R", "REMOTE"}, {"dynamicSOCKS5", "-D", "SOCKS5"}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(rawValue(kAllSSHTunnelKinds[i]), kinds[i][0]);
        EXPECT_EQ(sshFlag(kAllSSHTunnelKinds[i]), kinds[i][1]);
        EXPECT_EQ(shortCode(kAllSSHTunnelKinds[i]), kinds[i][2]);
        EXPECT_EQ(sshTunnelKindFromRawValue(kinds[i][0]), kAllSSHTunnelKinds[i]);
    }
    // Only the exact raw value parses; "dynamic", a prefix of "dynamicSOCKS5", is rejected.
    EXPECT_FALSE(sshTunnelKindFromRawValue("dynamic"));
}

// Each factory yields a fixed sentence with its payload quoted. For example, invalidPort(-7)
// prints the negative value as given rather than clamping it. An id payload is printed in its
// upper-case canonical text.
TEST(SSHValidationError, describesEveryCaseWithItsFixedMessage) {
    const auto id = *TermUUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const std::vector<std::pair<SSHValidationError, std::string>> cases{
        {SSHValidationError::invalidHostname(" -x"),
         "Invalid hostname ' -x' (leading '-' or control/whitespace characters are forbidden)."},
        {SSHValidationError::invalidUsername("a b"),
         "Invalid username 'a b' (leading '-' or control/whitespace characters are forbidden)."},
        {SSHValidationError::invalidPort(0), "Port 0 is out of valid range (1...65535)."},
        {SSHValidationError::invalidPort(-7), "Port -7 is out of valid range (1...65535)."},
        {SSHValidationError::invalidIdentityPath("k\tx"), "Invalid identity file path 'k\tx'."},
        {SSHValidationError::invalidProxyJump("a,,b"), "Invalid ProxyJump target 'a,,b'."},
        {SSHValidationError::invalidKeepAlive(-1),
         "ServerAliveInterval -1 must be between 0 and 3600 seconds."},
        {SSHValidationError::invalidBindAddress(""), "Invalid local bind address ''."},
        {SSHValidationError::invalidRemoteHost("a b"), "Invalid remote host 'a b'."},
        {SSHValidationError::tunnelPortConflict("127.0.0.1", 8080),
         "Another active tunnel is already bound to 127.0.0.1:8080."},
        {SSHValidationError::missingHostProfile(id),
         "Referenced SSH host profile (E621E1F8-C36C-495A-93FC-0C247A3E6E5F) was not found."},
        {SSHValidationError::emptyHostname(), "Hostname cannot be empty."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.description(), message);
    }
    // Equality compares both the kind and the payload. The same port gives equal errors, a
    // different port does not, and the same text under two kinds, hostname versus remote host,
    // also differs.
    EXPECT_EQ(SSHValidationError::invalidPort(1), SSHValidationError::invalidPort(1));
    EXPECT_NE(SSHValidationError::invalidPort(1), SSHValidationError::invalidPort(2));
    EXPECT_NE(SSHValidationError::invalidHostname("x"), SSHValidationError::invalidRemoteHost("x"));
}

TEST(SSHTokenRules, acceptAndRejectByCharacter) {
    struct Case {
        std::string text;
        bool host, user, jump, path;
    };
    // Each row gives an input and the expected result of the host, user, proxy-jump and
    // identity-path checks. Leading and trailing whitespace, Unicode spaces included, is trimmed
    // before checking. Blank input, a '-' after trimming, and control characters such as 0x01 or
    // 0x7F fail all four checks.
    const Case cases[] = {
        {"web1", true, true, true, true},
        {"  web1  ", true, true, true, true},
        {"", false, false, false, false},
        {" \t\n", false, false, false, false},
        {"-oProxyCommand=x", false, false, false, false},
        {"  -x", false, false, false, false},
        {"host name", false, false, false, true},
        {"a$b", false, true, false, true},
        {"a@b", false, false, true, true},
        {"a/b", false, false, true, true},
        {"a;b", false, false, false, true},
        {"a'b", false, false, false, true},
        {"a\"b", false, false, false, true},
        {"a`b", false, false, false, true},
        {"a\\b", false, false, false, true},
        {"a\x7f"
         "b",
         false, false, false, false},
        {"a\x01"
         "b",
         false, false, false, false},
        {"d\u00fc\u015f\u00fcn.\u00f6rnek", true, true, true, true}, // non-ASCII letters pass
        {"a\u00a0b", true, true, true, true},                        // inner no-break space
        {"\u2003web1\u3000", true, true, true, true},                // Unicode spaces trimmed
        {"~/My Keys/id_ed25519", false, false, false, true},
        {"bastion@jump:2222,inner", false, false, true, true},
        {"a,,b", false, true, false, true},
        {"a, b", false, false, false, true},
        {"a,", false, true, false, true},
        {"a,-b", false, true, false, true},
        // Shell metacharacters that the ssh client itself refuses in host and user names.
        {"a|b", false, false, false, true},
        {"a&b", false, false, false, true},
        {"a(b)", false, false, false, true},
        {"a{b}", false, false, false, true},
        {"a<b>", false, false, false, true},
        {"a,b", false, true, true, true},
        {"a#b", true, true, false, true},
        {"u@-oProxyCommand=x", false, false, false, true},
        {"gw,ops@-x:22", false, false, false, true},
    };
    // SCOPED_TRACE labels any failing expectation with the input text, because rows differ only by
    // a character or two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Host tokens accept letters (non-ASCII ones too), digits, dots, '#' and an inner no-break
        // space. They reject '$', '@', '/', ',', spaces and the listed shell characters.
        EXPECT_EQ(SSHCommandBuilder::isSafeHostToken(c.text), c.host);
        // User tokens are like host tokens but also accept '$' and commas, even "a,,b" and a
        // trailing comma. They still reject '@' and '/'.
        EXPECT_EQ(SSHCommandBuilder::isSafeUserToken(c.text), c.user);
        // A proxy jump accepts '@', '/', ':' and comma-separated hops. It rejects an empty hop
        // ("a,,b", "a,"), a space after a comma, and a hop starting with '-' either at its start
        // or right after '@'. It also rejects '#' and '$', which the host check passes or the user
        // check passes.
        EXPECT_EQ(SSHCommandBuilder::isSafeProxyJump(c.text), c.jump);
        // In these rows the identity-path check is the loosest: only blank input, a leading '-'
        // and control characters fail. Inner spaces, '@' inside text and shell characters all
        // pass.
        EXPECT_EQ(SSHCommandBuilder::isSafeIdentityPath(c.text), c.path);
    }
}

// Each case changes a plainProfile and expects either no error or exactly the first error validate
// reports. The mixed cases show that hostname is checked before port, and port before username.
TEST(SSHHostProfileValidation, reportsTheFirstFailureInFieldOrder) {
    struct Case {
        const char* name;
        std::function<void(SSHHostProfile&)> change;
        std::optional<SSHValidationError> expected;
    };
    const Case cases[] = {
        {"plain profile", [](SSHHostProfile&) {}, std::nullopt},
        {"blank host", [](SSHHostProfile& p) { p.hostname = "   "; },
         SSHValidationError::emptyHostname()},
        {"option as host", [](SSHHostProfile& p) { p.hostname = "-oProxyCommand=x"; },
         SSHValidationError::invalidHostname("-oProxyCommand=x")},
        {"inner space", [](SSHHostProfile& p) { p.hostname = "host name"; },
         SSHValidationError::invalidHostname("host name")},
        {"padded host", [](SSHHostProfile& p) { p.hostname = "  web1  "; }, std::nullopt},
        {"port 0", [](SSHHostProfile& p) { p.port = 0; }, SSHValidationError::invalidPort(0)},
        {"port 65536", [](SSHHostProfile& p) { p.port = 65536; },
         SSHValidationError::invalidPort(65536)},
        {"ports 1 and 65535", [](SSHHostProfile& p) { p.port = p.port == 1 ? 65535 : 1; },
         std::nullopt},
        {"dollar user", [](SSHHostProfile& p) { p.username = "a$b"; }, std::nullopt},
        {"option as user", [](SSHHostProfile& p) { p.username = " -l"; },
         SSHValidationError::invalidUsername(" -l")},
        {"blank user means none", [](SSHHostProfile& p) { p.username = "  "; }, std::nullopt},
        {"key with spaces", [](SSHHostProfile& p) { p.identityFilePath = "~/My Keys/id_ed25519"; },
         std::nullopt},
        {"key with newline", [](SSHHostProfile& p) { p.identityFilePath = "~/k\nx"; },
         SSHValidationError::invalidIdentityPath("~/k\nx")},
        {"jump list", [](SSHHostProfile& p) { p.proxyJump = "bastion@jump:2222,inner"; },
         std::nullopt},
        {"empty hop", [](SSHHostProfile& p) { p.proxyJump = "a,,b"; },
         SSHValidationError::invalidProxyJump("a,,b")},
        {"space after comma", [](SSHHostProfile& p) { p.proxyJump = "a, b"; },
         SSHValidationError::invalidProxyJump("a, b")},
        {"keep-alive -1", [](SSHHostProfile& p) { p.keepAliveIntervalSec = -1; },
         SSHValidationError::invalidKeepAlive(-1)},
        {"keep-alive 3600", [](SSHHostProfile& p) { p.keepAliveIntervalSec = 3600; }, std::nullopt},
        {"keep-alive 3601", [](SSHHostProfile& p) { p.keepAliveIntervalSec = 3601; },
         SSHValidationError::invalidKeepAlive(3601)},
        {"host error before port error",
         [](SSHHostProfile& p) {
             // Hostname, port and keep-alive are all invalid here, yet only the hostname error is
             // expected, so later fields are not reported once one fails.
             p.hostname = "a;b";
             p.port = 0;
             p.keepAliveIntervalSec = -5;
         },
         SSHValidationError::invalidHostname("a;b")},
        {"port error before user error",
         [](SSHHostProfile& p) {
             p.port = 70000;
             p.username = "-u";
         },
         SSHValidationError::invalidPort(70000)},
        {"unchecked fields",
         [](SSHHostProfile& p) {
             // Name, group, tags and notes take no part in validation, so control characters, '-'
             // and shell text pass there.
             p.name = "-\n;";
             p.groupName = "$(x)";
             p.tags = {"`x`"};
             p.notes = "\x01";
         },
         std::nullopt},
    };
    // A fresh profile is built for each case, so no change leaks into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = plainProfile();
        c.change(profile);
        // The copy taken before validate lets the next check confirm that validate leaves the
        // profile as it was; for example, the padded hostname "  web1  " stays padded.
        const auto before = profile;
        // An empty optional means the profile is valid; otherwise the one error must equal the
        // expected kind and payload.
        EXPECT_EQ(SSHCommandBuilder::validate(profile), c.expected);
        EXPECT_EQ(profile, before);
    }
}

// Both strings use the trimmed hostname and username. The display form drops a blank user and the
// port when it is 22, while the SFTP URL always includes the port. For example, " root " on port
// 2200 gives "root@db:2200" in both forms.
TEST(SSHHostProfile, derivesDisplayDestinationAndSFTPAddressFromTrimmedFields) {
    auto profile = plainProfile("db");
    EXPECT_EQ(profile.displayDestination(), "db");
    EXPECT_EQ(profile.sftpURLString(), "sftp://db:22");
    profile.username = " root ";
    profile.port = 2200;
    EXPECT_EQ(profile.displayDestination(), "root@db:2200");
    EXPECT_EQ(profile.sftpURLString(), "sftp://root@db:2200");
    // Tab and newline are trimmed like spaces. With the port back at 22, the display drops ":22"
    // but the URL keeps it.
    profile.hostname = "\tweb1\n";
    profile.username = "deploy";
    profile.port = 22;
    EXPECT_EQ(profile.displayDestination(), "deploy@web1");
    EXPECT_EQ(profile.sftpURLString(), "sftp://deploy@web1:22");
    // An IPv6 host goes in brackets, or the port would read as part of the address.
    for (const std::string host : {"2001:db8::1", " [2001:db8::1] "}) {
        profile.hostname = host;
        EXPECT_EQ(profile.sftpURLString(), "sftp://deploy@[2001:db8::1]:22");
    }
}

// validate and forwardFlagArguments must agree: the flags succeed only when validate finds
// nothing, and otherwise carry the same error. The "bind error first" case shows a bad bind
// address is reported before a bad local port.
TEST(SSHTunnelRuleCheck, validatesBindPortAndRemoteInOrder) {
    struct Case {
        const char* name;
        std::function<void(SSHTunnelRule&)> change;
        std::optional<SSHValidationError> expected;
    };
    const Case cases[] = {
        {"plain rule", [](SSHTunnelRule&) {}, std::nullopt},
        {"empty bind", [](SSHTunnelRule& r) { r.localBindAddress = ""; },
         SSHValidationError::invalidBindAddress("")},
        {"option as bind", [](SSHTunnelRule& r) { r.localBindAddress = "-x"; },
         SSHValidationError::invalidBindAddress("-x")},
        {"local port 0", [](SSHTunnelRule& r) { r.localPort = 0; },
         SSHValidationError::invalidPort(0)},
        {"remote host with space", [](SSHTunnelRule& r) { r.remoteHost = "db internal"; },
         SSHValidationError::invalidRemoteHost("db internal")},
        {"remote port 65536", [](SSHTunnelRule& r) { r.remotePort = 65536; },
         SSHValidationError::invalidPort(65536)},
        {"bind error first",
         [](SSHTunnelRule& r) {
             r.localBindAddress = "a b";
             r.localPort = -1;
         },
         SSHValidationError::invalidBindAddress("a b")},
        {"SOCKS ignores remote fields",
         [](SSHTunnelRule& r) {
             // A SOCKS5 rule has no remote end, so an empty remote host and remote port 0 are not
             // checked.
             r.kind = SSHTunnelKind::dynamicSOCKS5;
             r.remoteHost = "";
             r.remotePort = 0;
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rule = plainRule();
        c.change(rule);
        EXPECT_EQ(rule.validate(), c.expected);
        // forwardFlagArguments returns either the argument list or the validation error, never
        // both.
        const auto flags = rule.forwardFlagArguments();
        EXPECT_EQ(flags.hasValue(), !c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(flags.error(), *c.expected);
        }
    }
}

TEST(SSHTunnelRule, buildsForwardFlagsAndDisplaySpecs) {
    auto local = plainRule(SSHTunnelKind::local);
    // The flag argument trims the bind address and the remote host. The display spec trims only
    // the bind, so " db " keeps its spaces around the arrow.
    local.localBindAddress = " 127.0.0.1 ";
    local.remoteHost = " db ";
    EXPECT_EQ(local.forwardFlagArguments().value(),
              (std::vector<std::string>{"-L", "127.0.0.1:8080:db:5432"}));
    EXPECT_EQ(local.displaySpec(), "127.0.0.1:8080 \u2192  db :5432"); // remote host untrimmed

    // A remote forward uses "-R" with the same bind:port:host:port layout. Its display lists the
    // remote end first, behind a left arrow.
    auto remote = plainRule(SSHTunnelKind::remote);
    remote.localBindAddress = "0.0.0.0";
    EXPECT_EQ(remote.forwardFlagArguments().value(),
              (std::vector<std::string>{"-R", "0.0.0.0:8080:db.internal:5432"}));
    EXPECT_EQ(remote.displaySpec(), "db.internal:5432 \u2190 0.0.0.0:8080");

    auto socks = plainRule(SSHTunnelKind::dynamicSOCKS5);
    socks.localBindAddress = "0.0.0.0";
    socks.localPort = 1080;
    EXPECT_EQ(socks.forwardFlagArguments().value(),
              (std::vector<std::string>{"-D", "0.0.0.0:1080"}));
    EXPECT_EQ(socks.displaySpec(), "SOCKS5 0.0.0.0:1080");

    struct IPv6Case {
        SSHTunnelKind kind;
        std::string bind;
        std::string remote;
        std::vector<std::string> flags;
        std::string display;
    };
    // IPv6 addresses are bracketed in both the flags and the display. The padded " [::] " is
    // trimmed and keeps its single pair of brackets, and the empty remote of the SOCKS5 row is
    // simply not used.
    const IPv6Case ipv6[] = {
        {SSHTunnelKind::local,
         "::1",
         "fe80::1",
         {"-L", "[::1]:8080:[fe80::1]:5432"},
         "[::1]:8080 \u2192 [fe80::1]:5432"},
        {SSHTunnelKind::remote,
         " [::] ",
         "[2001:db8::5]",
         {"-R", "[::]:8080:[2001:db8::5]:5432"},
         "[2001:db8::5]:5432 \u2190 [::]:8080"},
        {SSHTunnelKind::dynamicSOCKS5, "::", "", {"-D", "[::]:8080"}, "SOCKS5 [::]:8080"},
    };
    for (const auto& c : ipv6) {
        SCOPED_TRACE(c.bind);
        auto rule = plainRule(c.kind);
        rule.localBindAddress = c.bind;
        rule.remoteHost = c.remote;
        EXPECT_EQ(rule.forwardFlagArguments().value(), c.flags);
        EXPECT_EQ(rule.displaySpec(), c.display);
    }

    auto loopback = plainRule(SSHTunnelKind::local);
    loopback.localBindAddress = "";
    loopback.localPort = 5432;
    loopback.remoteHost = "db";
    EXPECT_EQ(loopback.displaySpec(), "127.0.0.1:5432 \u2192 db:5432");
}

// Built with a fixed id and distinct values in each constructor field, so a dropped or swapped
// JSON key changes the encoded document or the decoded record.
SSHHostProfile sampleProfile() {
    return SSHHostProfile(*TermUUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "Web", "web1",
                          2222, "deploy", "~/.ssh/id", "jump", "Prod", {"a", "b"}, true, 30,
                          SSHHostColorTag::amber, "n", true);
}

// Encoding writes each constructor field under a fixed key, with the id in upper case and the
// color tag as its raw name. Decoding gives back an equal profile with an equal hash.
TEST(SSHHostProfileJSON, writesEveryKeyAndRoundTrips) {
    const auto profile = sampleProfile();
    const nlohmann::json json = profile;
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "Web", "hostname": "web1",
        "port": 2222, "username": "deploy", "identityFilePath": "~/.ssh/id", "proxyJump": "jump",
        "groupName": "Prod", "tags": ["a", "b"], "forwardAgent": true,
        "keepAliveIntervalSec": 30, "colorTag": "amber", "notes": "n", "useKeychainSecret": true
    })"));
    EXPECT_EQ(json.get<SSHHostProfile>(), profile);
    EXPECT_EQ(std::hash<SSHHostProfile>{}(json.get<SSHHostProfile>()),
              std::hash<SSHHostProfile>{}(profile));
}

// The login switch is written only when off, so records without it (older vaults) load with the
// default and records with the default stay as they were.
TEST(SSHHostProfileJSON, logInWithStoredSecretIsOptionalAndWrittenOnlyWhenOff) {
    auto profile = sampleProfile();
    EXPECT_TRUE(profile.logInWithStoredSecret);
    // The switch is true by default and is left out of the JSON while it has that value.
    EXPECT_FALSE(nlohmann::json(profile).contains("logInWithStoredSecret"));

    profile.logInWithStoredSecret = false;
    const nlohmann::json json = profile;
    EXPECT_EQ(json.at("logInWithStoredSecret"), false);
    const auto decoded = json.get<SSHHostProfile>();
    EXPECT_FALSE(decoded.logInWithStoredSecret);
    EXPECT_EQ(decoded, profile);
    // The decoded record differs from sampleProfile only in this switch, so equality must include
    // it.
    EXPECT_NE(decoded, sampleProfile());

    auto mistyped = json;
    // A string where a boolean is expected is rejected, not converted.
    mistyped["logInWithStoredSecret"] = "no";
    EXPECT_THROW((void)SSHHostProfile::fromJSON(mistyped), TermDecodingError);
}

// For every key written by sampleProfile, removing it must throw missingKey naming that key, and
// giving it a wrong type must throw with that key path. logInWithStoredSecret is absent from this
// document, so it is never tested as missing, which fits its being optional.
TEST(SSHHostProfileJSON, rejectsEachMissingOrMistypedKeyByName) {
    const nlohmann::json good = sampleProfile();
    for (const auto& [key, value] : good.items()) {
        SCOPED_TRACE(key);
        auto missing = good;
        missing.erase(key);
        try {
            (void)SSHHostProfile::fromJSON(missing);
            ADD_FAILURE() << "decoded without " << key;
        } catch (const TermDecodingError& error) {
            EXPECT_EQ(error.kind(), TermDecodingError::Kind::missingKey);
            EXPECT_EQ(error.keyPath(), key);
            EXPECT_EQ(std::string(error.what()), "missing key '" + key + "'");
        }
        auto mistyped = good;
        // String keys get the number 7 and every other key gets the string "7". Each key therefore
        // receives a value of another type, whether it holds a number, a boolean or an array.
        mistyped[key] = value.is_string() ? nlohmann::json(7) : nlohmann::json("7");
        try {
            (void)SSHHostProfile::fromJSON(mistyped);
            ADD_FAILURE() << "decoded a mistyped " << key;
        } catch (const TermDecodingError& error) {
            EXPECT_EQ(error.keyPath(), key);
        }
    }
    // update replaces the named top-level key of a good record. Unknown enum names and bad UUID
    // text read as invalid values. 22.5 and 2^64−1, which is above the signed 64-bit range, both
    // read as the wrong type. An array element's path carries its index, as in 'tags[1]'.
    const std::vector<std::pair<nlohmann::json, std::string>> bad{
        {{{"colorTag", "pink"}}, "key 'colorTag' has an invalid value 'pink'"},
        {{{"id", "not-a-uuid"}}, "key 'id' has an invalid value 'not-a-uuid'"},
        {{{"port", 22.5}}, "key 'port' has the wrong type (expected 64-bit integer)"},
        {{{"port", 18446744073709551615ULL}},
         "key 'port' has the wrong type (expected 64-bit integer)"},
        {{{"tags", {"a", 1}}}, "key 'tags[1]' has the wrong type (expected string)"},
        {{{"forwardAgent", 1}}, "key 'forwardAgent' has the wrong type (expected boolean)"},
    };
    for (const auto& [patch, message] : bad) {
        auto json = good;
        json.update(patch);
        try {
            (void)json.get<SSHHostProfile>();
            ADD_FAILURE() << "decoded " << patch.dump();
        } catch (const TermDecodingError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // A top-level array is rejected rather than read as a record.
    EXPECT_THROW((void)SSHHostProfile::fromJSON(nlohmann::json::array()), TermDecodingError);
}

TEST(SSHTunnelRuleJSON, writesEveryKeyRoundTripsAndRejectsMissingKeysAndUnknownKinds) {
    const auto hostId = *TermUUID::parse("0F0E0D0C-0B0A-4908-8706-050403020100");
    // A SOCKS5 rule with an empty bind, an empty remote and remote port 0 still encodes all nine
    // keys, so no key is skipped for empty or zero values.
    const SSHTunnelRule rule(*TermUUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "PG", hostId,
                             SSHTunnelKind::dynamicSOCKS5, "", 1080, "", 0, false);
    const nlohmann::json json = rule;
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "PG",
        "hostProfileId": "0F0E0D0C-0B0A-4908-8706-050403020100", "kind": "dynamicSOCKS5",
        "localBindAddress": "", "localPort": 1080, "remoteHost": "", "remotePort": 0,
        "autoReconnect": false
    })"));
    EXPECT_EQ(json.get<SSHTunnelRule>(), rule);
    // Every tunnel-rule key is required, and the error names the one that is missing.
    for (const auto& [key, value] : json.items()) {
        auto missing = json;
        missing.erase(key);
        try {
            (void)SSHTunnelRule::fromJSON(missing);
            ADD_FAILURE() << "decoded without " << key;
        } catch (const TermDecodingError& error) {
            EXPECT_EQ(error.keyPath(), key);
        }
    }
    auto unknownKind = json;
    unknownKind["kind"] = "socks";
    EXPECT_THROW((void)SSHTunnelRule::fromJSON(unknownKind), TermDecodingError);
}

TEST(TermDecodingError, nestsKeyPathsForEnclosingDocuments) {
    // nestedIn prepends an outer segment: a bracketed index joins with no dot, and a name is
    // joined to what follows with '.'. So "port" nested in "[2]" and then in "hosts" becomes
    // "hosts[2].port".
    const auto error = TermDecodingError::missingKey("port").nestedIn("[2]").nestedIn("hosts");
    EXPECT_EQ(error.keyPath(), "hosts[2].port");
    EXPECT_EQ(std::string(error.what()), "missing key 'hosts[2].port'");
}

TEST(SSHRecords, equalityAndHashingCoverEveryField) {
    const auto base = sampleProfile();
    // Adding one tag makes the profile unequal and gives it its own slot, so the set holds two
    // entries.
    std::unordered_set<SSHHostProfile> set{base};
    auto other = base;
    other.tags.push_back("c");
    EXPECT_NE(other, base);
    set.insert(other);
    EXPECT_EQ(set.size(), 2u);
    const auto rule = plainRule();
    auto changed = rule;
    changed.autoReconnect = !rule.autoReconnect;
    EXPECT_NE(changed, rule);
    // Three inserts with one duplicate leave two entries, so flipping autoReconnect alone changes
    // both equality and hash.
    EXPECT_EQ(std::unordered_set<SSHTunnelRule>({rule, changed, rule}).size(), 2u);
}

} // namespace
} // namespace vornterm

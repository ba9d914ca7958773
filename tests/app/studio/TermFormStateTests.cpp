// The palette's matching, destination parsing and Return, and the save rules of the host,
// tunnel, snippet and settings forms and of the variable form, against a model on a temporary
// vault.
#include "app/studio/HostEditorState.h"
#include "app/studio/QuickConnectPaletteState.h"
#include "app/studio/SnippetEditorState.h"
#include "app/studio/SnippetRunState.h"
#include "app/studio/TermSettingsFormState.h"
#include "app/studio/TunnelEditorState.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"
#include "tests/app/studio/TermStudioTestSupport.h"

#include <cstdlib>

namespace vornterm::testing {
namespace {

using vornkit::VornLanguage;

// The fields after expected are checked only when the query parses; the rejecting cases leave them
// defaulted.
struct DestinationCase {
    const char* name;
    const char* query;
    bool expected;
    std::optional<std::string> user;
    std::string host;
    std::optional<std::int64_t> port;
    std::string display;
};

TEST(QuickConnectDestination, ParsesTypedDestinations) {
    const DestinationCase cases[] = {
        {"user, host and port", "deploy@10.0.0.7:2222", true, "deploy", "10.0.0.7", 2222,
         "deploy@10.0.0.7:2222"},
        {"scheme dropped", "ssh://root@10.0.0.5", true, "root", "10.0.0.5", std::nullopt,
         "root@10.0.0.5"},
        {"scheme in capitals", "  SSH://10.0.0.5:+22\n", true, std::nullopt, "10.0.0.5", 22,
         "10.0.0.5:22"},
        {"port out of range stays in the host", "root@db:99999", true, "root", "db:99999",
         std::nullopt, "root@db:99999"},
        {"bare word with a bad port", "db:99999", false},
        {"bare alias is left to the host search", "web1", false},
        {"port alone makes it a destination", "web1:2200", true, std::nullopt, "web1", 2200,
         "web1:2200"},
        {"user starting with a dash", "-oProxyCommand=x@host.example", false},
        {"space inside", "root@10.0.0.5 -p 22", false},
        {"empty user", "@10.0.0.5", false},
        {"host failing the token rules", "root@ho;st", false},
        {"only a scheme", "ssh://", false},
        {"negative port is no port", "a.b:-5", true, std::nullopt, "a.b:-5", std::nullopt,
         "a.b:-5"},
        {"empty", "   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = QuickConnectPaletteState::parseAdHocDestination(c.query);
        ASSERT_EQ(parsed.has_value(), c.expected);
        if (parsed) {
            EXPECT_EQ(parsed->user, c.user);
            EXPECT_EQ(parsed->host, c.host);
            EXPECT_EQ(parsed->port, c.port);
            EXPECT_EQ(parsed->display, c.display);
        }
    }
    // Long and control-laden input is refused, never a crash.
    EXPECT_FALSE(QuickConnectPaletteState::parseAdHocDestination(std::string(10000, 'x') + "\x01"));
}

// The vault holds host0..host11 on 10.1.0.0..10.1.0.11 with user "ops", plus web1 with two tags
// and user "deploy", and one tunnel on host0 at local port 15432.
class PaletteTest : public StudioFixture {
protected:
    void prepareVault(TermVaultPayload& payload) override {
        payload.hosts.clear();
        for (int i = 0; i < 12; ++i) {
            payload.hosts.push_back(
                makeHost("host" + std::to_string(i), "10.1.0." + std::to_string(i), 22, "ops"));
        }
        auto tagged = makeHost("web1", "web1.example.com", 2201, "deploy");
        tagged.tags = {"Frontend", "eu-west"};
        payload.hosts.push_back(tagged);
        payload.tunnels = {makeTunnel("Postgres", payload.hosts[0].id, 15432)};
    }

    // Returns the names the listing shows for a query, in listing order.
    std::vector<std::string> shownHostNames(const std::string& query) {
        QuickConnectPaletteState state;
        state.query = query;
        std::vector<std::string> names;
        for (const auto* host : state.listing(*m_model).hosts) {
            names.push_back(host->name);
        }
        return names;
    }
};

TEST_F(PaletteTest, FiltersByNameHostUserTagAndTunnelSpec) {
    makeModel();
    // An empty or blank query lists 8 hosts, fewer than the 13 in the vault.
    EXPECT_EQ(shownHostNames("").size(), 8u);
    EXPECT_EQ(shownHostNames("  ").size(), 8u);
    // Tags match regardless of case, and a prefix of a tag is enough.
    EXPECT_EQ(shownHostNames("FRONTEND"), std::vector<std::string>{"web1"});
    EXPECT_EQ(shownHostNames("eu-w"), std::vector<std::string>{"web1"});
    EXPECT_EQ(shownHostNames("deploy"), std::vector<std::string>{"web1"});
    EXPECT_EQ(shownHostNames("10.1.0.1"), (std::vector<std::string>{"host1", "host10", "host11"}));
    EXPECT_TRUE(shownHostNames("nothing-like-this").empty());

    QuickConnectPaletteState state;
    // The query matches the tunnel's spec text, not any host.
    state.query = ":15432 →";
    const auto listing = state.listing(*m_model);
    ASSERT_EQ(listing.tunnels.size(), 1u);
    EXPECT_EQ(listing.tunnels[0]->name, "Postgres");
    EXPECT_TRUE(listing.hosts.empty());
    // Rows: the new-shell row first, then the tunnel, with no direct-connect row.
    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_EQ(listing.rows[0].kind, QuickConnectPaletteState::Row::Kind::newLocalShell);
    EXPECT_EQ(listing.rows[1].kind, QuickConnectPaletteState::Row::Kind::tunnel);
}

TEST_F(PaletteTest, ReturnPrefersASavedHostThenTheTypedDestinationThenAShell) {
    makeModel();
    struct Case {
        const char* query;
        const char* expectedTitle;
        std::vector<std::string> expectedArguments; // empty: a local shell
    };
    const auto web1 = m_model->hosts().back();
    // A saved host name gives that host's interactive arguments, a typed destination gives quick
    // SSH arguments, and "web2", which matches neither, falls back to a local shell, as does an
    // empty query.
    const Case cases[] = {
        {"web1", "web1", SSHCommandBuilder::buildInteractiveArguments(web1).value()},
        {"deploy@10.0.0.7:2222", "deploy@10.0.0.7:2222",
         SSHCommandBuilder::buildQuickSSHArguments("10.0.0.7", "deploy", 2222).value()},
        {"web2", nullptr, {}},
        {"", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        m_model->setQuickConnectPresented(true);
        QuickConnectPaletteState state;
        state.query = c.query;
        const auto tabsBefore = m_model->tabs().size();
        state.submitPrimaryMatch(*m_model);
        EXPECT_FALSE(m_model->isQuickConnectPresented());
        // Every Return opens exactly one tab, whichever branch it takes.
        ASSERT_EQ(m_model->tabs().size(), tabsBefore + 1);
        const auto pane = m_model->focusedPane();
        ASSERT_TRUE(pane);
        if (c.expectedTitle) {
            EXPECT_EQ(pane->launchSpec().executablePath, SSHCommandBuilder::sshExecutablePath);
            EXPECT_EQ(pane->launchSpec().arguments, c.expectedArguments);
        } else {
            EXPECT_FALSE(pane->isSSHSession());
        }
    }
}

TEST_F(PaletteTest, RowsActOnTheirRecordAndCloseThePalette) {
    makeModel();
    QuickConnectPaletteState state;
    state.query = "root@10.9.9.9";
    auto listing = state.listing(*m_model);
    // A typed destination puts the direct-connect row first.
    ASSERT_EQ(listing.rows.front().kind, QuickConnectPaletteState::Row::Kind::directConnect);
    m_model->setQuickConnectPresented(true);
    QuickConnectPaletteState::activate(listing, 0, *m_model);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    ASSERT_TRUE(m_model->focusedPane()->quickSSHInfo());
    EXPECT_EQ(m_model->focusedPane()->quickSSHInfo()->host, "10.9.9.9");

    state.query = "host3";
    listing = state.listing(*m_model);
    // "host3" gives the new-shell row and the one host row, so index 1 is host3.
    ASSERT_EQ(listing.rows.size(), 2u);
    m_model->setQuickConnectPresented(true);
    QuickConnectPaletteState::activate(listing, 1, *m_model);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_model->focusedPane()->hostProfile()->name, "host3");

    // A row past the end only closes.
    const auto tabs = m_model->tabs().size();
    m_model->setQuickConnectPresented(true);
    // An index past the rows opens nothing but still closes the palette.
    QuickConnectPaletteState::activate(listing, 99, *m_model);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_model->tabs().size(), tabs);
}

// ---- Host editor -------------------------------------------------------------------------------

TEST(HostEditorForm, BuildsTheProfileFromTheTypedTexts) {
    HostEditorState state = HostEditorState::make(std::nullopt);
    EXPECT_EQ(state.portText, "22");
    EXPECT_EQ(state.groupName, "General");
    EXPECT_EQ(state.keepAliveText, "30");
    EXPECT_EQ(state.colorTag, SSHHostColorTag::indigo);
    // A blank name falls back to the hostname, a blank group to "General", empty tag entries are
    // dropped, an empty keep-alive gives 30, and "+2222" reads as 2222; the other texts are
    // trimmed.
    state.name = "  ";
    state.hostname = "  db.example.com \n";
    state.portText = " +2222 ";
    state.username = " admin ";
    state.groupName = " ";
    state.tagsText = "prod, , eu-west,";
    state.keepAliveText = "";
    state.notes = " note\n";
    const auto profile = state.makeProfile(VornLanguage::en);
    ASSERT_TRUE(profile) << state.validationError.value_or("");
    EXPECT_EQ(profile->name, "db.example.com");
    EXPECT_EQ(profile->hostname, "db.example.com");
    EXPECT_EQ(profile->port, 2222);
    EXPECT_EQ(profile->username, "admin");
    EXPECT_EQ(profile->groupName, "General");
    EXPECT_EQ(profile->tags, (std::vector<std::string>{"prod", "eu-west"}));
    EXPECT_EQ(profile->keepAliveIntervalSec, 30);
    EXPECT_EQ(profile->notes, "note");
    EXPECT_EQ(profile->id, state.hostID);

    // Editing copies every field back into texts.
    const HostEditorState again = HostEditorState::make(profile);
    EXPECT_TRUE(again.isEditing);
    EXPECT_EQ(again.tagsText, "prod, eu-west");
    EXPECT_EQ(again.portText, "2222");
    EXPECT_EQ(again.keepAliveText, "30");
    EXPECT_EQ(again.hostID, profile->id);
}

TEST(HostEditorForm, RefusesBadInputWithTheMessageInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        std::string portText;
        std::string hostname;
        std::string keepAlive;
        VornLanguage language;
        std::string expected;
    };
    const Case cases[] = {
        {"letters", "abc", "h.example", "30", VornLanguage::en,
         "Port must be between 1 and 65535."},
        {"letters, Turkish", "abc", "h.example", "30", VornLanguage::tr,
         "Port 1 ile 65535 arasında olmalıdır."},
        {"zero", "0", "h.example", "30", VornLanguage::en, "Port must be between 1 and 65535."},
        {"too large", "65536", "h.example", "30", VornLanguage::en,
         "Port must be between 1 and 65535."},
        {"overflowing digits", std::string(40, '9'), "h.example", "30", VornLanguage::en,
         "Port must be between 1 and 65535."},
        {"empty host", "22", " ", "30", VornLanguage::en,
         SSHValidationError::emptyHostname().description()},
        {"host with a control character", "22", "bad\x01host", "30", VornLanguage::en,
         SSHValidationError::invalidHostname("bad\x01host").description()},
        {"negative keep-alive", "22", "h.example", "-5", VornLanguage::en,
         SSHValidationError::invalidKeepAlive(-5).description()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostEditorState state;
        state.portText = c.portText;
        state.hostname = c.hostname;
        state.keepAliveText = c.keepAlive;
        EXPECT_FALSE(state.makeProfile(c.language));
        EXPECT_EQ(state.validationError.value_or("<none>"), c.expected);
        // A later good save clears the message.
        state.portText = "22";
        state.hostname = "h.example";
        // "x" is not refused as a keep-alive, whereas the parseable "-5" is.
        state.keepAliveText = "x";
        EXPECT_TRUE(state.makeProfile(c.language));
        EXPECT_FALSE(state.validationError);
    }
}

class FormModelTest : public StudioFixture {};

TEST_F(FormModelTest, FailedHostSaveLeavesTheLibraryAlone) {
    makeModel();
    const auto hosts = m_model->hosts();
    HostEditorState state;
    state.hostname = "db.example.com";
    state.portText = "port";
    // A refused save returns false and leaves both the model's hosts and the vault untouched.
    EXPECT_FALSE(state.save(*m_model));
    EXPECT_EQ(m_model->hosts(), hosts);
    state.portText = "22";
    EXPECT_TRUE(state.save(*m_model));
    EXPECT_EQ(m_model->hosts().size(), hosts.size() + 1);
    // A successful save is also written through to the vault file.
    EXPECT_EQ(m_vault->load().hosts.size(), hosts.size() + 1);
}

// ---- Tunnel editor -----------------------------------------------------------------------------

TEST(TunnelEditorForm, NamesParsesAndChecksTheRule) {
    const std::vector<SSHHostProfile> hosts = {makeHost("a", "a.example"),
                                               makeHost("b", "b.example")};
    // A new rule picks the first host and proposes local port 5432.
    TunnelEditorState state = TunnelEditorState::make(std::nullopt, hosts);
    EXPECT_EQ(state.hostProfileId, hosts[0].id);
    EXPECT_EQ(state.localPortText, "5432");

    state.kind = SSHTunnelKind::remote;
    state.localPortText = " 8080 ";
    state.remotePortText = "not a number";
    state.localBindAddress = " 0.0.0.0 ";
    auto rule = state.makeRule(VornLanguage::en);
    ASSERT_TRUE(rule) << state.validationError.value_or("");
    // Without a name, the rule is named from its kind and local port; the unparseable remote port
    // becomes 80.
    EXPECT_EQ(rule->name, "REMOTE :8080");
    EXPECT_EQ(rule->remotePort, 80);
    EXPECT_EQ(rule->localBindAddress, "0.0.0.0");
    EXPECT_EQ(rule->id, state.ruleID);

    state.kind = SSHTunnelKind::dynamicSOCKS5;
    state.localPortText = "1080";
    EXPECT_EQ(state.makeRule(VornLanguage::en)->name, "SOCKS5 :1080");
    state.name = "  Named  ";
    EXPECT_EQ(state.makeRule(VornLanguage::en)->name, "Named");

    state.localPortText = "70000";
    // A local port above 65535 is refused, with the message in the requested language.
    EXPECT_FALSE(state.makeRule(VornLanguage::tr));
    EXPECT_EQ(state.validationError, "Yerel port 1-65535 arasında olmalıdır.");

    // A rule the model would refuse keeps the sheet open with the rule check's message.
    state.localPortText = "1080";
    state.localBindAddress = "";
    EXPECT_FALSE(state.makeRule(VornLanguage::en));
    EXPECT_EQ(state.validationError, SSHValidationError::invalidBindAddress("").description());

    // Editing copies the rule.
    const TunnelEditorState edited = TunnelEditorState::make(rule, hosts);
    EXPECT_TRUE(edited.isEditing);
    EXPECT_EQ(edited.name, "REMOTE :8080");
    EXPECT_EQ(edited.remotePortText, "80");
}

// ---- Snippets ----------------------------------------------------------------------------------

TEST(SnippetEditorForm, SavesOnlyWithTitleAndTemplate) {
    struct Case {
        const char* title;
        const char* templateText;
        const char* group;
        bool saves;
        const char* expectedGroup;
    };
    // Title and template must be non-blank after trimming; a blank group becomes "General", and
    // unbalanced braces do not block saving.
    const Case cases[] = {
        {" Tail ", " tail -f {{file}} ", " Logs ", true, "Logs"},
        {"Tail", "tail", "  ", true, "General"},
        {"  ", "tail", "Logs", false, ""},
        {"Tail", " \n ", "Logs", false, ""},
        {"Braces", "echo {{unbalanced", "", true, "General"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SnippetEditorState state = SnippetEditorState::make(std::nullopt);
        EXPECT_EQ(state.group, "Operations");
        state.title = c.title;
        state.templateText = c.templateText;
        state.group = c.group;
        const auto snippet = state.makeSnippet();
        ASSERT_EQ(snippet.has_value(), c.saves);
        if (snippet) {
            EXPECT_EQ(snippet->group, c.expectedGroup);
            EXPECT_EQ(snippet->title, detail::trimmed(c.title));
            EXPECT_EQ(snippet->templateText, detail::trimmed(c.templateText));
        }
    }
    SnippetEditorState state;
    // "{{ user }}" counts as user despite its spaces, the second {{user}} is not listed again, and
    // "{{9bad}}" is skipped; names come in order of first appearance.
    state.templateText = "ssh {{ user }}@{{host}} {{user}} {{9bad}}";
    EXPECT_EQ(state.detectedVariables(), (std::vector<std::string>{"user", "host"}));
}

TEST_F(FormModelTest, VariableFormRunsOnlyWithEveryValue) {
    makeModel();
    ASSERT_TRUE(waitForRunningPanes());
    // The last argument is the auto-execute flag, set to false further down for the insert copy.
    CommandSnippet snippet(TermUUID::generate(), "Greet", "Ops", "echo {{who}}-{{what}}", "", true);
    m_model->setPendingRunSnippet(snippet);
    SnippetRunState state(*m_model->pendingRunSnippet());
    EXPECT_EQ(state.variables, (std::vector<std::string>{"who", "what"}));
    EXPECT_FALSE(state.canRun());
    EXPECT_EQ(state.runButtonTitle(*m_model), "Run Command");
    // With broadcast off there is no notice.
    EXPECT_EQ(SnippetRunState::broadcastNotice(*m_model), "");

    state.values["who"] = "form";
    // A blank value counts as missing, so the form cannot run.
    state.values["what"] = "  ";
    EXPECT_FALSE(state.canRun());
    // A refused run leaves the snippet pending, so the sheet stays.
    EXPECT_FALSE(state.run(*m_model));
    EXPECT_TRUE(m_model->pendingRunSnippet());
    // The preview drops line breaks from values, so a value cannot add a command line.
    state.values["what"] = "ok\n; rm";
    // The newline is removed from the value, so "ok\n; rm" stays on the one command line.
    EXPECT_EQ(state.preview(), "echo form-ok; rm");
    state.values["what"] = "run";
    ASSERT_TRUE(state.canRun());
    EXPECT_TRUE(state.run(*m_model));
    EXPECT_FALSE(m_model->pendingRunSnippet());
    EXPECT_TRUE(screenShows(m_model->focusedPane(), "form-run"));

    CommandSnippet insert = snippet;
    insert.autoExecute = false;
    // Without auto-execute the button inserts; once broadcast is on it reads Broadcast whatever
    // that flag says.
    EXPECT_EQ(SnippetRunState(insert).runButtonTitle(*m_model), "Insert Command");
    m_model->requestToggleBroadcast();
    if (m_model->isBroadcastConfirmPresented()) {
        m_model->enableBroadcastConfirmed();
    }
    ASSERT_TRUE(m_model->isBroadcastEnabled());
    EXPECT_EQ(SnippetRunState(insert).runButtonTitle(*m_model), "Broadcast Command");
    EXPECT_EQ(SnippetRunState::broadcastNotice(*m_model),
              "Broadcast is ON — will execute in 1 pane(s).");
    m_model->setPendingRunSnippet(insert);
    // Cancelling clears the pending snippet.
    SnippetRunState::cancel(*m_model);
    EXPECT_FALSE(m_model->pendingRunSnippet());
}

// ---- Settings ----------------------------------------------------------------------------------

TEST(SettingsForm, SavesANormalisedRecord) {
    TermSettings stored;
    stored.defaultShellPath = "/bin/bash";
    auto state = TermSettingsFormState::make(stored);
    EXPECT_EQ(state.toSettings(), stored);
    state.defaultShellPath = "  /bin/sh \n";
    // A font size of 99 is lowered to the maximum, 10 scrollback lines are raised to the minimum,
    // and a blank shell path is replaced by a non-empty one.
    state.fontSize = 99;
    state.scrollbackLines = 10;
    EXPECT_EQ(state.toSettings().defaultShellPath, "/bin/sh");
    EXPECT_EQ(state.toSettings().fontSize, TermSettings::kMaximumFontSize);
    EXPECT_EQ(state.toSettings().scrollbackLines, TermSettings::kMinimumScrollbackLines);
    state.defaultShellPath = " ";
    EXPECT_FALSE(state.toSettings().defaultShellPath.empty());
}

class SettingsModelTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        // The language choice is stored in the per-user preferences: keep it in the test's dir.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfigHome = old ? std::optional<std::string>(old) : std::nullopt;
        // The third argument lets the test directory replace any existing value.
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override {
        // Restores the earlier value, or removes the variable when there was none, so later tests
        // see the real environment.
        if (m_oldConfigHome) {
            setenv("XDG_CONFIG_HOME", m_oldConfigHome->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        StudioFixture::TearDown();
    }
    std::optional<std::string> m_oldConfigHome;
};

TEST_F(SettingsModelTest, LanguageAppliesAtOnceAndSurvivesCancel) {
    makeModel();
    m_model->setSettingsPresented(true);
    auto state = TermSettingsFormState::make(m_model->settings());
    const TermSettings before = m_model->settings();
    state.fontSize = 20;
    // The language takes effect and is written to the preferences at once, before the form is
    // saved.
    TermSettingsFormState::chooseLanguage(*m_model, VornLanguage::tr);
    EXPECT_EQ(m_model->language(), VornLanguage::tr);
    EXPECT_EQ(VornLanguage::current(), VornLanguage::tr);
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "tr");
    // Cancel: the sheet closes, nothing else is saved.
    m_model->setSettingsPresented(false);
    EXPECT_EQ(m_model->language(), VornLanguage::tr);
    EXPECT_EQ(m_model->settings(), before);

    m_model->setSettingsPresented(true);
    // Saving closes the sheet and stores the font size in both the model and the vault; the toast
    // is already in Turkish.
    state.save(*m_model);
    EXPECT_FALSE(m_model->isSettingsPresented());
    EXPECT_EQ(m_model->settings().fontSize, 20);
    EXPECT_EQ(m_vault->load().settings.fontSize, 20);
    EXPECT_EQ(toast(), "Ayarlar kaydedildi");

    // No language stores "system", and the model then follows the language that setting resolves
    // to.
    TermSettingsFormState::chooseLanguage(*m_model, std::nullopt);
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(m_model->language(), VornLanguage::current());
}

} // namespace
} // namespace vornterm::testing

// The palette and the sheets on the offscreen platform, against a live model with a temporary
// vault and the keyring of the test session.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/palette/QuickConnectPaletteView.h"
#include "app/ui/sheets/HostEditorSheet.h"
#include "app/ui/sheets/SnippetEditorSheet.h"
#include "app/ui/sheets/SnippetRunSheet.h"
#include "app/ui/sheets/TermSettingsSheet.h"
#include "app/ui/sheets/TermStudioOverlays.h"
#include "app/ui/sheets/TunnelEditorSheet.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "kit/keyring/VornKeychainStore.h"
#include "tests/app/shell/StudioMenuBar.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>

namespace vornterm::testing {
namespace {

// Writes a throwaway secret under a fresh UUID-based account, so no earlier entry can collide with
// it. Only an exception from the save counts as "no keyring". On success the probe entry is
// removed again, so the check leaves nothing in the keyring.
bool keyringAnswers() {
    const std::string account = "probe-" + TermUUID::generate().uuidString();
    try {
        vornkit::VornKeychainStore::save("probe", "com.marowen.vornterm.test-probe", account);
    } catch (const std::exception&) {
        return false;
    }
    vornkit::VornKeychainStore::remove("com.marowen.vornterm.test-probe", account);
    return true;
}

// Each test gets a shown TermStudioWindow built on the fixture's model, so setting a presentation
// flag on the model brings up the matching overlay that the test can reach through overlays().
class SheetsTest : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
        m_window->show();
    }
    // The window is reset before the base fixture's teardown runs, so it is destroyed first.
    void TearDown() override {
        m_window.reset();
        StudioModelFixture::TearDown();
    }

    // Dereferences without a check; every caller relies on the window owning an overlays object.
    TermStudioOverlays& overlays() { return *m_window->overlays(); }

    // Focuses the widget before sending keys so the clicks land in it. A QLineEdit has its text
    // selected first, so the keys replace the old content instead of appending. For example,
    // typing "8080" after "99999" leaves "8080", not "999998080".
    static void type(QWidget* field, const QString& text) {
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->selectAll();
        }
        QTest::keyClicks(field, text);
    }

    // Returns the first saved host with a matching name. On a miss it records a non-fatal failure
    // and falls back to the first host, so the test can go on and report further checks.
    SSHHostProfile savedHost(const std::string& name) {
        for (const auto& host : m_model->hosts()) {
            if (host.name == name) {
                return host;
            }
        }
        ADD_FAILURE() << "no saved host " << name;
        return m_model->hosts().front();
    }

    std::unique_ptr<TermStudioWindow> m_window;
};

// Runs one host through its whole secret life: create with a stored secret, reopen and read it
// back, turn off logging in with it, then turn the keyring option off. The test is skipped when
// the keyring probe fails.
TEST_F(SheetsTest, HostSecretGoesToTheKeyringAndComesBackWhenEditing) {
    if (!keyringAnswers()) {
        GTEST_SKIP() << "needs an unlocked Secret Service (scripts/with-test-services.sh)";
    }
    m_model->setHostEditorPresented(true);
    ASSERT_TRUE(overlays().hostEditor());
    HostEditorSheet* sheet = overlays().hostEditor();
    // Presenting the editor without a host gives the "new" title; passing a host later gives the
    // "edit" title.
    EXPECT_EQ(sheet->titleLabel()->text(), "New SSH Host");
    type(sheet->nameField(), "vault-db");
    type(sheet->hostnameField(), "db.example.com");
    // The login switch only appears once the keyring option is on. The name and hostname are
    // filled first so the sheet can be saved later.
    EXPECT_TRUE(sheet->logInWithSecretToggle()->isHidden());
    sheet->keychainToggle()->setChecked(true);
    EXPECT_FALSE(sheet->secretField()->isHidden());
    // Logging in with the stored secret is on by default once there is one.
    EXPECT_FALSE(sheet->logInWithSecretToggle()->isHidden());
    EXPECT_TRUE(sheet->logInWithSecretToggle()->isChecked());
    EXPECT_EQ(sheet->logInWithSecretToggle()->text(), "Use the stored secret to log in");
    type(sheet->secretField(), "s3cret pass");
    // Return in the secret field submits the sheet. The model's flag drops at once, but the
    // overlay goes away later, which is why the next line waits with pumpUntil.
    QTest::keyClick(sheet->secretField(), Qt::Key_Return);
    ASSERT_FALSE(m_model->isHostEditorPresented());
    ASSERT_TRUE(pumpUntil([&] { return !overlays().hostEditor(); }));
    const SSHHostProfile host = savedHost("vault-db");
    EXPECT_TRUE(host.useKeychainSecret);
    // The secret is stored per host id through the vault store's secret API. The next check shows
    // it is absent from the host's JSON.
    EXPECT_EQ(m_model->vaultStore().loadSecret(host.id), "s3cret pass");
    // The vault file never holds the secret.
    EXPECT_EQ(m_model->vaultStore().load().hosts.back().toJSON().dump().find("s3cret"),
              std::string::npos);

    // Editing shows it once the keyring answers.
    m_model->setHostEditorPresented(true, host);
    // The overlay pointer is fetched again because the earlier sheet was torn down after the save.
    sheet = overlays().hostEditor();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), "Edit SSH Host");
    // The stored secret is loaded asynchronously; reading the field before isLoadingSecret turns
    // false could see an empty value.
    ASSERT_TRUE(pumpUntil([&] { return !sheet->isLoadingSecret(); }));
    EXPECT_EQ(sheet->secretField()->text(), "s3cret pass");

    // The login switch is kept with the host; the secret stays stored.
    EXPECT_TRUE(host.logInWithStoredSecret);
    // Unchecking only the login switch keeps the keyring option on, so the save flips the host's
    // flag while the stored secret stays untouched.
    sheet->logInWithSecretToggle()->setChecked(false);
    sheet->acceptButton()->click();
    EXPECT_FALSE(savedHost("vault-db").logInWithStoredSecret);
    EXPECT_EQ(m_model->vaultStore().loadSecret(host.id), "s3cret pass");
    ASSERT_TRUE(pumpUntil([&] { return !overlays().hostEditor(); }));
    // Reopens with the freshly saved profile rather than `host`, whose copy still carries the old
    // login flag.
    m_model->setHostEditorPresented(true, savedHost("vault-db"));
    sheet = overlays().hostEditor();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->logInWithSecretToggle()->isChecked());
    ASSERT_TRUE(pumpUntil([&] { return !sheet->isLoadingSecret(); }));

    // Turning the option off and saving deletes it.
    sheet->keychainToggle()->setChecked(false);
    // With the keyring option off, accepting saves the host without it and removes the stored
    // secret, so loadSecret answers nullopt.
    sheet->acceptButton()->click();
    EXPECT_FALSE(m_model->isHostEditorPresented());
    EXPECT_FALSE(savedHost("vault-db").useKeychainSecret);
    EXPECT_EQ(m_model->vaultStore().loadSecret(host.id), std::nullopt);
}

// A validation failure must leave the same sheet up with its typed text and save nothing. Escape
// then cancels without adding a host.
TEST_F(SheetsTest, FailedSaveKeepsTheSheetAndEscapeCancels) {
    m_model->setHostEditorPresented(true);
    HostEditorSheet* sheet = overlays().hostEditor();
    ASSERT_TRUE(sheet);
    const auto hostCount = m_model->hosts().size();
    type(sheet->hostnameField(), "db.example.com");
    // "abc" is not a number, so the port check fails and produces the port message.
    type(sheet->portField(), "abc");
    QTest::keyClick(sheet->portField(), Qt::Key_Return);
    EXPECT_TRUE(m_model->isHostEditorPresented());
    // The same sheet pointer proves the overlay was not rebuilt, which is why the typed hostname
    // is still there.
    EXPECT_EQ(overlays().hostEditor(), sheet);
    EXPECT_FALSE(sheet->validationLabel()->isHidden());
    EXPECT_EQ(sheet->validationLabel()->text(), "Port must be between 1 and 65535.");
    EXPECT_EQ(sheet->hostnameField()->text(), "db.example.com");
    EXPECT_EQ(m_model->hosts().size(), hostCount);

    QTest::keyClick(sheet->portField(), Qt::Key_Escape);
    EXPECT_FALSE(m_model->isHostEditorPresented());
    EXPECT_EQ(m_model->hosts().size(), hostCount);
    // The model flag clears at once on Escape; the overlay removal is only awaited.
    EXPECT_TRUE(pumpUntil([&] { return !overlays().hostEditor(); }));

    // The same for the tunnel editor: a bad local port keeps it open with its message.
    m_model->setTunnelEditorPresented(true);
    TunnelEditorSheet* tunnel = overlays().tunnelEditor();
    ASSERT_TRUE(tunnel);
    // 99999 is above 65535, so the local-port range check fails even though the other fields are
    // left as they are.
    type(tunnel->localPortField(), "99999");
    tunnel->acceptButton()->click();
    EXPECT_TRUE(m_model->isTunnelEditorPresented());
    EXPECT_EQ(tunnel->validationLabel()->text(), "Local port must be between 1 and 65535.");
    // SOCKS5 hides the destination fields.
    tunnel->modes()->button(2)->click();
    EXPECT_TRUE(tunnel->remoteHostField()->isHidden());
    tunnel->modes()->button(1)->click();
    EXPECT_FALSE(tunnel->remoteHostField()->isHidden());
    // A valid port is typed before Cancel to show that cancelling discards even a form that could
    // be saved; the tunnel list stays empty.
    type(tunnel->localPortField(), "8080");
    tunnel->cancelButton()->click();
    EXPECT_FALSE(m_model->isTunnelEditorPresented());
    EXPECT_TRUE(m_model->tunnels().empty());
}

// The key file starts with a dot, so the chooser must include hidden entries for it to be picked.
// Accepting the dialog must copy the chosen path into the identity field.
TEST_F(SheetsTest, BrowsePutsTheChosenFileIntoTheIdentityField) {
    const auto ssh = m_dir / "keys";
    std::filesystem::create_directories(ssh);
    std::ofstream(ssh / ".hidden_key") << "key";
    m_model->setHostEditorPresented(true);
    HostEditorSheet* sheet = overlays().hostEditor();
    ASSERT_TRUE(sheet);
    QFileDialog* chooser = sheet->openIdentityChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(chooser->filter() & QDir::Hidden);
    const QString file = QString::fromStdString((ssh / ".hidden_key").string());
    chooser->selectFile(file);
    // QFileDialog::accept is protected; the cast reaches the public QDialog::accept, which still
    // dispatches virtually to the file dialog's own accept.
    static_cast<QDialog*>(chooser)->accept();
    EXPECT_EQ(sheet->identityField()->text(), file);
}

// The detected-variables label updates on every keystroke. The typed template holds "user" twice,
// " host " with inner spaces, and an unclosed "{{user" at the end; the label lists "user, host",
// each name once and trimmed.
TEST_F(SheetsTest, SnippetEditorShowsVariablesWhileTyping) {
    m_model->setSnippetEditorPresented(true);
    SnippetEditorSheet* sheet = overlays().snippetEditor();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->detectedVariablesLabel()->text(), QString::fromUtf8("Detected variables: —"));
    sheet->templateField()->setFocus();
    QTest::keyClicks(sheet->templateField(), "ssh {{user}}@{{ host }} {{user");
    EXPECT_EQ(sheet->detectedVariablesLabel()->text(), "Detected variables: user, host");
    // Without a title nothing happens.
    const auto count = m_model->snippets().size();
    // Accepting without a title leaves the sheet presented and adds no snippet; the count is taken
    // first to prove that.
    sheet->acceptButton()->click();
    EXPECT_TRUE(m_model->isSnippetEditorPresented());
    type(sheet->titleField(), "Jump");
    sheet->acceptButton()->click();
    EXPECT_FALSE(m_model->isSnippetEditorPresented());
    ASSERT_EQ(m_model->snippets().size(), count + 1);
    // The template is stored exactly as typed, unclosed braces included.
    EXPECT_EQ(m_model->snippets().back().templateText, "ssh {{user}}@{{ host }} {{user");
}

// The snippet has two variables, a and b, so the form shows two value fields. Run stays disabled
// until both are filled, and the preview substitutes only the filled ones.
TEST_F(SheetsTest, VariableFormEnablesRunOnceEveryValueIsTyped) {
    ASSERT_TRUE(allPanesRunning());
    const CommandSnippet snippet(TermUUID::generate(), "Say", "Ops", "echo {{a}}{{b}}", "", true);
    m_model->setPendingRunSnippet(snippet);
    SnippetRunSheet* sheet = overlays().snippetRunSheet();
    ASSERT_TRUE(sheet);
    // The run sheet has a fixed size of 470 by 390.
    EXPECT_EQ(sheet->size(), QSize(470, 390));
    ASSERT_EQ(sheet->valueFields().size(), 2u);
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_EQ(sheet->acceptButton()->text(), "Run Command");
    EXPECT_TRUE(sheet->broadcastNotice()->isHidden());
    type(sheet->valueFields()[0], "sheet-");
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_EQ(sheet->previewLabel()->text(), "echo sheet-{{b}}");
    // Return with a value missing runs nothing.
    QTest::keyClick(sheet->valueFields()[0], Qt::Key_Return);
    // Return with b still empty leaves the pending snippet in place, so nothing was sent.
    EXPECT_TRUE(m_model->pendingRunSnippet());
    type(sheet->valueFields()[1], "ran");
    EXPECT_TRUE(sheet->acceptButton()->isEnabled());
    EXPECT_EQ(sheet->previewLabel()->text(), "echo sheet-ran");

    // Broadcast changes the label and shows the notice while the form is open.
    m_model->requestToggleBroadcast();
    // Broadcast is toggled while the form is open; the button label and notice must update live,
    // with the notice counting the one open pane.
    ASSERT_TRUE(m_model->isBroadcastEnabled());
    EXPECT_EQ(sheet->acceptButton()->text(), "Broadcast Command");
    EXPECT_EQ(sheet->broadcastNotice()->text(),
              QString::fromUtf8("Broadcast is ON — will execute in 1 pane(s)."));

    // With both values filled, Return clears the pending snippet and sends "echo sheet-ran". The
    // text is then awaited in the focused pane through its search.
    QTest::keyClick(sheet->valueFields()[1], Qt::Key_Return);
    EXPECT_FALSE(m_model->pendingRunSnippet());
    EXPECT_TRUE(pumpUntil([&] { return !overlays().snippetRunSheet(); }));
    EXPECT_TRUE(pumpUntil(
        [&] { return !m_model->focusedPane()->controller().search("sheet-ran", true).empty(); }));

    // Escape on a new form clears the pending snippet.
    m_model->setPendingRunSnippet(snippet);
    // A fresh form for the same snippet is opened to show that Escape, unlike Return with missing
    // values, drops the pending snippet.
    ASSERT_TRUE(overlays().snippetRunSheet());
    QTest::keyClick(overlays().snippetRunSheet()->valueFields()[0], Qt::Key_Escape);
    EXPECT_FALSE(m_model->pendingRunSnippet());
}

// XDG_CONFIG_HOME is pointed into the temp directory, so anything written under the user config
// location lands there. The language picker applies its choice at once, and Escape restores the
// other settings but keeps that language.
TEST_F(SheetsTest, SettingsLanguageAppliesAtOnceAndCancelKeepsIt) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_dir / "config").string()));
    m_model->setSettingsPresented(true);
    TermSettingsSheet* sheet = overlays().settingsSheet();
    ASSERT_TRUE(sheet);
    // "System" and all 37 languages.
    EXPECT_EQ(sheet->languagePicker()->count(), 38);
    EXPECT_EQ(sheet->fontSlider()->minimum(), 10);
    EXPECT_EQ(sheet->fontSlider()->maximum(), 22);
    EXPECT_EQ(sheet->scrollbackPicker()->count(), 4);
    const TermSettings before = m_model->settings();
    sheet->fontSlider()->setValue(20);
    // The index must be above 0, since index 0 is the "System" entry.
    const int turkish = sheet->languagePicker()->findData(QStringLiteral("tr"));
    ASSERT_GT(turkish, 0);
    sheet->languagePicker()->setCurrentIndex(turkish);
    // setCurrentIndex does not emit activated, which Qt only sends for user choices, so the signal
    // is emitted by hand to trigger the immediate language switch.
    Q_EMIT sheet->languagePicker()->activated(turkish);
    EXPECT_EQ(m_model->language(), vornkit::VornLanguage::tr);
    EXPECT_EQ(sheet->titleLabel()->text(), QString::fromUtf8("VornTerm Ayarları"));
    EXPECT_EQ(sheet->cancelButton()->text(), QString::fromUtf8("İptal"));
    // Escape cancels the sheet: the font size of 20 is dropped and settings equal the snapshot,
    // yet the language stays Turkish.
    QTest::keyClick(sheet->shellField(), Qt::Key_Escape);
    EXPECT_FALSE(m_model->isSettingsPresented());
    EXPECT_EQ(m_model->language(), vornkit::VornLanguage::tr);
    EXPECT_EQ(m_model->settings(), before);

    // Saving takes the slider's size; Return in a field saves.
    m_model->setSettingsPresented(true);
    // Reopening builds a new sheet, so the test waits until the overlay holds a different pointer
    // than the cancelled one.
    ASSERT_TRUE(pumpUntil([&] { return overlays().settingsSheet() != sheet; }));
    sheet = overlays().settingsSheet();
    sheet->fontSlider()->setValue(18);
    QTest::keyClick(sheet->shellField(), Qt::Key_Return);
    EXPECT_FALSE(m_model->isSettingsPresented());
    EXPECT_EQ(m_model->settings().fontSize, 18);
    // The confirmation toast comes in Turkish, showing the language choice survived the cancel.
    EXPECT_EQ(m_model->toastMessage(), "Ayarlar kaydedildi");
    // The global language and the environment are restored so later tests start in English with
    // the default config path.
    vornkit::VornLanguage::setCurrent(vornkit::VornLanguage::en);
    qunsetenv("XDG_CONFIG_HOME");
}

// ---- Palette -----------------------------------------------------------------------------------

class PaletteViewTest : public SheetsTest {
protected:
    // Three hosts are added whose hostnames all end in ".example.com", so the search "example"
    // matches every one of them.
    void SetUp() override {
        SheetsTest::SetUp();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            m_model->saveHost(SSHHostProfile(TermUUID::generate(), name,
                                             std::string(name) + ".example.com", 2200, "ops", "",
                                             "", "General", {}, false, 30, SSHHostColorTag::indigo,
                                             "", false),
                              std::nullopt);
        }
    }
    QuickConnectPaletteView* palette() { return overlays().palette(); }
};

// Rows are the new-shell row at 0 and then alpha, beta, gamma. Starting at 1, the keys Down, Down,
// Up, Down move to 2, 3, 2, 3. Return on row 3 opens gamma in a new tab, with arguments equal to
// the command builder's output for it.
TEST_F(PaletteViewTest, UpDownReturnConnectsTheHighlightedHost) {
    m_model->setQuickConnectPresented(true);
    ASSERT_TRUE(palette()->isVisible());
    QLineEdit* search = palette()->searchField();
    EXPECT_TRUE(search->text().isEmpty());
    QTest::keyClicks(search, "example");
    // Rows: new shell, alpha, beta, gamma; Return would connect alpha, so alpha is highlighted.
    ASSERT_EQ(palette()->listing().rows.size(), 4u);
    EXPECT_EQ(palette()->highlightedRow(), 1);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Up);
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(palette()->highlightedRow(), 3);
    EXPECT_TRUE(palette()->rowWidget(3)->isHighlighted());
    EXPECT_FALSE(palette()->rowWidget(1)->isHighlighted());
    const auto tabs = m_model->tabs().size();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    ASSERT_EQ(m_model->tabs().size(), tabs + 1);
    const auto pane = m_model->focusedPane();
    ASSERT_TRUE(pane->hostProfile());
    EXPECT_EQ(pane->hostProfile()->name, "gamma");
    EXPECT_EQ(pane->launchSpec().arguments,
              SSHCommandBuilder::buildInteractiveArguments(savedHost("gamma")).value());

    // A new palette starts empty; Up from the top wraps to the last row; Escape closes.
    m_model->setQuickConnectPresented(true);
    // The search field object is reused, but its text is cleared on reopening. Up from the
    // starting highlight wraps to the last row, and Escape closes without opening a tab.
    EXPECT_TRUE(search->text().isEmpty());
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(palette()->highlightedRow(), static_cast<int>(palette()->listing().rows.size()) - 1);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_model->tabs().size(), tabs + 1);
}

// Mouse and keyboard share one highlight. Sending an enter event to row 0 moves it there, so
// Return opens a local shell rather than beta.
TEST_F(PaletteViewTest, MouseHoverAndClickAgreeWithTheKeyboard) {
    m_model->setQuickConnectPresented(true);
    QTest::keyClicks(palette()->searchField(), "beta");
    ASSERT_EQ(palette()->listing().rows.size(), 2u);
    // Hovering the new-shell row makes it the one Return acts on.
    auto* shellRow = palette()->rowWidget(0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(shellRow, &enter);
    EXPECT_EQ(palette()->highlightedRow(), 0);
    const auto tabs = m_model->tabs().size();
    QTest::keyClick(palette()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    ASSERT_EQ(m_model->tabs().size(), tabs + 1);
    EXPECT_FALSE(m_model->focusedPane()->isSSHSession());

    // A click on a host row connects it; the close control closes without acting.
    m_model->setQuickConnectPresented(true);
    // After filtering by "gamma", row 1 is its host row, so a click connects gamma directly.
    QTest::keyClicks(palette()->searchField(), "gamma");
    QTest::mouseClick(palette()->rowWidget(1), Qt::LeftButton);
    EXPECT_EQ(m_model->focusedPane()->hostProfile()->name, "gamma");
    m_model->setQuickConnectPresented(true);
    const auto after = m_model->tabs().size();
    // The close button hides the palette without opening a tab.
    palette()->closeButton()->click();
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_model->tabs().size(), after);
}

// The shortcut only works through the main menu, so a StudioMenuBar must exist and the window must
// be active. The key goes to the focused widget, or to the window when nothing has focus.
TEST_F(PaletteViewTest, TypedDestinationRowAndTheShortcut) {
    StudioMenuBar menuBar(m_model, *m_window); // Ctrl+Shift+P belongs to the main menu
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(m_model->isQuickConnectPresented());
    QTest::keyClicks(palette()->searchField(), "deploy@10.0.0.7:2222");
    ASSERT_TRUE(palette()->listing().destination);
    EXPECT_EQ(palette()->highlightedRow(), 0);
    EXPECT_EQ(palette()->rowWidget(0)->titleLabel()->text(), "Direct SSH Connect");
    QTest::keyClick(palette()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(m_model->isQuickConnectPresented());
    const auto info = m_model->focusedPane()->quickSSHInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->host, "10.0.0.7");
    EXPECT_EQ(info->user, "deploy");
    EXPECT_EQ(info->port, 2222);

    // A language change while the palette is open retranslates it in place.
    m_model->setQuickConnectPresented(true);
    // Changing the language while the palette is open must retitle its rows and placeholder
    // without closing it.
    m_model->setLanguage(vornkit::VornLanguage::tr);
    EXPECT_EQ(palette()->rowWidget(0)->titleLabel()->text(),
              QString::fromUtf8("Yeni Yerel Kabuk Sekmesi"));
    EXPECT_EQ(palette()->searchField()->placeholderText(),
              QString::fromUtf8("Sunucu, kısayol ara veya kullanıcı@sunucu:port yaz..."));
}

} // namespace
} // namespace vornterm::testing

// The host editor: every field of a saved host, its colour tag, the identity file chooser and
// the keyring secret.
#pragma once

#include "app/studio/HostEditorState.h"
#include "app/ui/sheets/TermSheetDialog.h"

#include <QPointer>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

namespace vornterm {

class HostEditorSheet : public TermSheetDialog {
public:
    HostEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);

    const HostEditorState& state() const { return m_state; }
    // True while the stored secret is still being read from the keyring.
    bool isLoadingSecret() const { return m_loadingSecret; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* hostnameField() const { return m_hostname; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* identityField() const { return m_identity; }
    QLineEdit* tagsField() const { return m_tags; }
    QLineEdit* keepAliveField() const { return m_keepAlive; }
    QLineEdit* secretField() const { return m_secret; }
    QCheckBox* keychainToggle() const { return m_useKeychain; }
    QCheckBox* logInWithSecretToggle() const { return m_logInWithSecret; }
    QCheckBox* forwardAgentToggle() const { return m_forwardAgent; }
    QButtonGroup* colorTags() const { return m_colors; }
    // Opens the identity file chooser (shown non-modally so tests can drive it).
    QFileDialog* openIdentityChooser();

protected:
    void acceptSheet() override;
    void retranslate() override;

private:
    void collect();
    void loadSecretInBackground();

    HostEditorState m_state;
    bool m_loadingSecret = false;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_group = nullptr;
    QLineEdit* m_hostname = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_proxyJump = nullptr;
    QLineEdit* m_identity = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_tags = nullptr;
    QLineEdit* m_keepAlive = nullptr;
    QButtonGroup* m_colors = nullptr;
    QCheckBox* m_forwardAgent = nullptr;
    QCheckBox* m_useKeychain = nullptr;
    QLineEdit* m_secret = nullptr;
    QCheckBox* m_logInWithSecret = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    std::array<QLabel*, 11> m_labels{};
    QPointer<QFileDialog> m_chooser;
};

} // namespace vornterm

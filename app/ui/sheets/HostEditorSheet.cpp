// The host editor sheet.
#include "app/ui/sheets/HostEditorSheet.h"

#include "app/ui/theme/TermTheme.h"
#include "core/library/TermVaultStore.h"
#include "kit/keyring/VornKeychainStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <thread>

namespace vornterm {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Makes an 18-pixel transparent icon with a 14-pixel disc, inset 2 pixels, in the colour hexValue
// gives for the tag.
QIcon colorDot(SSHHostColorTag tag) {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(hexValue(tag)));
    painter.drawEllipse(QRectF(2, 2, 14, 14));
    return QIcon(pixmap);
}

} // namespace

HostEditorSheet::HostEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSheetDialog(std::move(model), "server.rack", parent)
    , m_state(HostEditorState::make(m_model->editingHost())) {
    setObjectName(QStringLiteral("hostEditorSheet"));
    setMinimumWidth(520);
    m_form = new QFormLayout();
    m_form->setLabelAlignment(Qt::AlignRight);
    body()->addLayout(m_form);
    const auto field = [this](const std::string& text) {
        // Each line edit is pre-filled with the matching state text.
        auto* edit = new QLineEdit(qs(text), this);
        edit->setClearButtonEnabled(false);
        return edit;
    };
    m_name = field(m_state.name);
    m_group = field(m_state.groupName);
    m_hostname = field(m_state.hostname);
    m_port = field(m_state.portText);
    m_port->setMaximumWidth(90);
    m_username = field(m_state.username);
    m_proxyJump = field(m_state.proxyJump);
    m_identity = field(m_state.identityFilePath);
    m_browse = new QPushButton(this);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, [this] { openIdentityChooser(); });
    m_tags = field(m_state.tagsText);
    m_keepAlive = field(m_state.keepAliveText);
    m_keepAlive->setMaximumWidth(90);

    for (auto& label : m_labels) {
        label = new QLabel(this);
    }
    auto* hostRow = new QHBoxLayout();
    hostRow->addWidget(m_hostname, 1);
    // Label 3 ("Port") sits inside the host row between the hostname and port fields, not in the
    // form's label column.
    hostRow->addWidget(m_labels[3]);
    hostRow->addWidget(m_port);
    auto* identityRow = new QHBoxLayout();
    identityRow->addWidget(m_identity, 1);
    identityRow->addWidget(m_browse);

    auto* colorRow = new QHBoxLayout();
    m_colors = new QButtonGroup(this);
    m_colors->setExclusive(true);
    for (std::size_t i = 0; i < kAllSSHHostColorTags.size(); ++i) {
        const SSHHostColorTag tag = kAllSSHHostColorTags[i];
        auto* dot = new QToolButton(this);
        dot->setCheckable(true);
        dot->setAutoRaise(true);
        dot->setIcon(colorDot(tag));
        dot->setToolTip(
            QString::fromUtf8(rawValue(tag).data(), static_cast<qsizetype>(rawValue(tag).size())));
        // If no tag equals the state's, no dot starts checked, and collect then keeps the state's
        // tag.
        dot->setChecked(tag == m_state.colorTag);
        // Each button's id is its index in kAllSSHHostColorTags, which collect reads back through
        // checkedId.
        m_colors->addButton(dot, static_cast<int>(i));
        colorRow->addWidget(dot);
    }
    colorRow->addStretch(1);

    m_forwardAgent = new QCheckBox(this);
    m_forwardAgent->setChecked(m_state.forwardAgent);
    m_useKeychain = new QCheckBox(this);
    m_useKeychain->setChecked(m_state.useKeychainSecret);
    m_secret = new QLineEdit(this);
    m_secret->setEchoMode(QLineEdit::Password);
    // The secret field and the log-in checkbox are visible only while the keyring box is checked,
    // and they follow its toggles.
    m_secret->setVisible(m_state.useKeychainSecret);
    connect(m_useKeychain, &QCheckBox::toggled, m_secret, &QWidget::setVisible);
    m_logInWithSecret = new QCheckBox(this);
    m_logInWithSecret->setChecked(m_state.logInWithStoredSecret);
    m_logInWithSecret->setVisible(m_state.useKeychainSecret);
    connect(m_useKeychain, &QCheckBox::toggled, m_logInWithSecret, &QWidget::setVisible);
    m_notes = new QPlainTextEdit(qs(m_state.notes), this);
    // Tab moves to the next control instead of inserting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(64);

    m_form->addRow(m_labels[0], m_name);
    m_form->addRow(m_labels[1], m_group);
    m_form->addRow(m_labels[2], hostRow);
    m_form->addRow(m_labels[4], m_username);
    m_form->addRow(m_labels[5], m_proxyJump);
    m_form->addRow(m_labels[6], identityRow);
    m_form->addRow(m_labels[7], m_tags);
    m_form->addRow(m_labels[8], m_keepAlive);
    m_form->addRow(m_labels[9], colorRow);
    // Checkboxes and the secret field get empty labels so they line up under the field column.
    m_form->addRow(QString(), m_forwardAgent);
    m_form->addRow(QString(), m_useKeychain);
    m_form->addRow(QString(), m_secret);
    m_form->addRow(QString(), m_logInWithSecret);
    m_form->addRow(m_labels[10], m_notes);

    retranslate();
    // Runs after retranslate so the loading placeholder can replace the normal one.
    loadSecretInBackground();
}

void HostEditorSheet::retranslate() {
    setTitle(m_state.isEditing ? t("Edit SSH Host", "SSH Sunucusunu Düzenle")
                               : t("New SSH Host", "Yeni SSH Sunucusu"));
    retranslateFrame(t("Save Host", "Sunucuyu Kaydet"));
    m_labels[0]->setText(t("Display Name", "Görünen Ad"));
    m_labels[1]->setText(t("Group", "Grup"));
    m_labels[2]->setText(t("Hostname / IP", "Sunucu Adı / IP"));
    m_labels[3]->setText(QStringLiteral("Port"));
    m_labels[4]->setText(t("Username", "Kullanıcı Adı"));
    m_labels[5]->setText(t("ProxyJump (Bastion)", "ProxyJump (Atlama)"));
    m_labels[6]->setText(t("Identity Key File (-i)", "Kimlik Anahtar Dosyası (-i)"));
    m_labels[7]->setText(t("Tags (comma-separated)", "Etiketler (virgülle)"));
    m_labels[8]->setText(t("KeepAlive (sec)", "KeepAlive (sn)"));
    m_labels[9]->setText(t("Color Tag", "Renk Etiketi"));
    m_labels[10]->setText(t("Notes", "Notlar"));
    m_name->setPlaceholderText(QStringLiteral("prod-api-01"));
    m_group->setPlaceholderText(QStringLiteral("Production"));
    m_hostname->setPlaceholderText(QStringLiteral("192.168.1.20"));
    m_username->setPlaceholderText(QStringLiteral("ubuntu"));
    m_proxyJump->setPlaceholderText(QStringLiteral("bastion.example.com"));
    m_identity->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
    m_browse->setText(t("Browse", "Seç"));
    m_tags->setPlaceholderText(QStringLiteral("prod, eu-west, docker"));
    m_forwardAgent->setText(t("Forward SSH Agent (-A)", "SSH Agent İlet (-A)"));
    m_useKeychain->setText(
        t("Store Passphrase / Secret in system keyring (never plaintext JSON)",
          "Parola / Gizli Anahtarı sistem anahtarlığında Sakla (düz JSON'a yazılmaz)"));
    m_logInWithSecret->setText(
        t("Use the stored secret to log in", "Oturum açmak için saklanan gizli anahtarı kullan"));
    m_secret->setPlaceholderText(m_loadingSecret ? t("Reading the keyring…", "Anahtarlık okunuyor…")
                                                 : t("Keyring passphrase or secret note...",
                                                     "Anahtarlık parolası veya gizli not..."));
    m_notes->setPlaceholderText(t("Optional host notes...", "Opsiyonel sunucu notları..."));
}

void HostEditorSheet::loadSecretInBackground() {
    // Only an existing host that stores a keyring secret has anything to read.
    if (!m_state.isEditing || !m_state.useKeychainSecret) {
        return;
    }
    // The keyring may take up to its call deadline (or wait on a prompt); the window keeps
    // working meanwhile and the field fills in when the answer comes.
    m_loadingSecret = true;
    m_secret->setEnabled(false);
    // Re-run so the secret field shows the "reading" placeholder while m_loadingSecret is set.
    retranslate();
    // The account is worked out on the GUI thread and captured by value along with the QPointer
    // guard.
    const std::string account = TermVaultStore::keychainAccount(m_state.hostID);
    QPointer<HostEditorSheet> guard(this);
    std::thread([guard, account] {
        auto secret = vornkit::VornKeychainStore::load(TermVaultStore::keychainService, account);
        // A queued call on qApp runs the result handler on the GUI thread, which is why the
        // widgets are touched only there.
        QMetaObject::invokeMethod(
            qApp,
            [guard, secret = std::move(secret)] {
                // If the sheet closed while the keyring was read, the guard is null and the answer
                // is dropped.
                if (!guard) {
                    return;
                }
                guard->m_loadingSecret = false;
                guard->m_secret->setEnabled(true);
                // Keep anything typed meanwhile.
                if (secret && guard->m_secret->text().isEmpty()) {
                    guard->m_secret->setText(QString::fromStdString(*secret));
                }
                guard->retranslate();
            },
            Qt::QueuedConnection);
    }).detach();
}

QFileDialog* HostEditorSheet::openIdentityChooser() {
    // While a chooser is held, it is raised instead of opening a second one.
    if (m_chooser) {
        m_chooser->raise();
        return m_chooser;
    }
    const QString sshFolder = QDir::home().filePath(QStringLiteral(".ssh"));
    auto* chooser =
        new QFileDialog(this, t("Identity Key File (-i)", "Kimlik Anahtar Dosyası (-i)"),
                        QDir(sshFolder).exists() ? sshFolder : QDir::homePath());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    // Hidden and system entries are listed so dotfiles such as keys in ~/.ssh appear; "." and ".."
    // are left out.
    chooser->setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    // Qt's own chooser honours the hidden-files filter; desktop choosers may not.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& file) {
        if (!file.isEmpty()) {
            m_identity->setText(QFileInfo(file).absoluteFilePath());
        }
    });
    m_chooser = chooser;
    // open() shows the dialog window-modal and returns at once. The choice arrives later through
    // fileSelected, which stores its absolute path.
    chooser->open();
    return chooser;
}

void HostEditorSheet::collect() {
    m_state.name = m_name->text().toStdString();
    m_state.groupName = m_group->text().toStdString();
    m_state.hostname = m_hostname->text().toStdString();
    m_state.portText = m_port->text().toStdString();
    m_state.username = m_username->text().toStdString();
    m_state.proxyJump = m_proxyJump->text().toStdString();
    m_state.identityFilePath = m_identity->text().toStdString();
    m_state.tagsText = m_tags->text().toStdString();
    m_state.keepAliveText = m_keepAlive->text().toStdString();
    // checkedId() is -1 when no dot is checked, and then the state's colour tag is left as it was.
    const int color = m_colors->checkedId();
    if (color >= 0 && color < static_cast<int>(kAllSSHHostColorTags.size())) {
        m_state.colorTag = kAllSSHHostColorTags[static_cast<std::size_t>(color)];
    }
    m_state.forwardAgent = m_forwardAgent->isChecked();
    m_state.useKeychainSecret = m_useKeychain->isChecked();
    // The secret text is copied whether or not the field is currently visible.
    m_state.keychainSecretInput = m_secret->text().toStdString();
    m_state.logInWithStoredSecret = m_logInWithSecret->isChecked();
    m_state.notes = m_notes->toPlainText().toStdString();
}

void HostEditorSheet::acceptSheet() {
    collect();
    // collect runs first so save sees what the widgets hold now. On failure the sheet stays open
    // and shows the state's validation error.
    if (m_state.save(*m_model)) {
        showValidation(std::nullopt);
        m_model->setHostEditorPresented(false);
    } else {
        showValidation(m_state.validationError);
    }
}

} // namespace vornterm

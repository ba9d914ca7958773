// The tunnel editor sheet.
#include "app/ui/sheets/TunnelEditorSheet.h"

#include "app/ui/theme/TermTheme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vornterm {

// `m_model` is usable in this initializer because the base class, which holds it, is built before
// `m_state`. The state is seeded from the model's `editingTunnel` and its host list.
TunnelEditorSheet::TunnelEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSheetDialog(std::move(model), "point.3.connected.trianglepath.dotted", parent)
    , m_state(TunnelEditorState::make(m_model->editingTunnel(), m_model->hosts())) {
    setObjectName(QStringLiteral("tunnelEditorSheet"));
    setMinimumWidth(480);
    m_form = new QFormLayout();
    body()->addLayout(m_form);
    // The seven row labels start empty; `retranslate` gives them their text.
    for (auto& label : m_labels) {
        label = new QLabel(this);
    }
    m_name = new QLineEdit(QString::fromStdString(m_state.name), this);
    m_host = new QComboBox(this);
    // Each item shows "name (destination)" and keeps the host's UUID string as item data, which
    // `collect` parses back. When no host matches the state, the combo keeps index 0, which it
    // selected when the first item was added. A new tunnel therefore saves the first host.
    for (const auto& host : m_model->hosts()) {
        m_host->addItem(QString::fromStdString(host.name + " (" + host.displayDestination() + ")"),
                        QString::fromStdString(host.id.uuidString()));
        if (host.id == m_state.hostProfileId) {
            m_host->setCurrentIndex(m_host->count() - 1);
        }
    }
    auto* modeRow = new QHBoxLayout();
    modeRow->setSpacing(0);
    m_modes = new QButtonGroup(this);
    // A button's id is its index in `kAllSSHTunnelKinds`. `collect` and `showModeFields` map the
    // checked id back to a kind. The group is exclusive, so only the button for the state's kind
    // starts checked.
    for (std::size_t i = 0; i < kAllSSHTunnelKinds.size(); ++i) {
        auto* segment = new QPushButton(this);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        TermTheme::setRole(segment, "segment");
        segment->setChecked(kAllSSHTunnelKinds[i] == m_state.kind);
        m_modes->addButton(segment, static_cast<int>(i));
        modeRow->addWidget(segment);
    }
    modeRow->addStretch(1);
    // Switching the mode only shows or hides rows. The chosen kind reaches `m_state` in `collect`.
    connect(m_modes, &QButtonGroup::idClicked, this, [this] { showModeFields(); });
    m_bind = new QLineEdit(QString::fromStdString(m_state.localBindAddress), this);
    m_localPort = new QLineEdit(QString::fromStdString(m_state.localPortText), this);
    m_remoteHost = new QLineEdit(QString::fromStdString(m_state.remoteHost), this);
    m_remotePort = new QLineEdit(QString::fromStdString(m_state.remotePortText), this);
    m_autoReconnect = new QCheckBox(this);
    m_autoReconnect->setChecked(m_state.autoReconnect);

    m_form->addRow(m_labels[0], m_name);
    m_form->addRow(m_labels[1], m_host);
    m_form->addRow(m_labels[2], modeRow);
    m_form->addRow(m_labels[3], m_bind);
    m_form->addRow(m_labels[4], m_localPort);
    m_form->addRow(m_labels[5], m_remoteHost);
    m_form->addRow(m_labels[6], m_remotePort);
    // The auto-reconnect checkbox carries its own text, so its row has no label.
    m_form->addRow(QString(), m_autoReconnect);
    // Visibility is set from the initial kind before the texts are filled in.
    showModeFields();
    retranslate();
}

void TunnelEditorSheet::showModeFields() {
    // SOCKS5 (-D) forwards dynamically, so the destination host and port rows are hidden. Hidden
    // fields keep their text, and `collect` still reads it.
    const bool socks = m_modes->checkedId() == static_cast<int>(SSHTunnelKind::dynamicSOCKS5);
    m_form->setRowVisible(m_remoteHost, !socks);
    m_form->setRowVisible(m_remotePort, !socks);
}

void TunnelEditorSheet::retranslate() {
    setTitle(m_state.isEditing ? t("Edit SSH Tunnel", "SSH Tünelini Düzenle")
                               : t("New SSH Tunnel", "Yeni SSH Tüneli"));
    retranslateFrame(t("Save Tunnel", "Tüneli Kaydet"));
    m_labels[0]->setText(t("Tunnel Name", "Tünel Adı"));
    m_labels[1]->setText(t("SSH Host", "SSH Sunucusu"));
    m_labels[2]->setText(t("Forwarding Mode", "Yönlendirme Türü"));
    m_labels[3]->setText(t("Bind Address", "Bağlanma Adresi"));
    m_labels[4]->setText(t("Local Port", "Yerel Port"));
    m_labels[5]->setText(t("Destination Host", "Hedef Sunucu"));
    m_labels[6]->setText(t("Destination Port", "Hedef Port"));
    m_name->setPlaceholderText(QStringLiteral("Postgres Prod Forward"));
    // The mode buttons are addressed by id 0, 1 and 2, in the order of `kAllSSHTunnelKinds`. The
    // SOCKS5 text is the same in both languages.
    m_modes->button(0)->setText(t("Local (-L)", "Yerel (-L)"));
    m_modes->button(1)->setText(t("Remote (-R)", "Uzak (-R)"));
    m_modes->button(2)->setText(QStringLiteral("SOCKS5 (-D)"));
    m_autoReconnect->setText(t("Auto-reconnect if dropped (up to 3 retries)",
                               "Bağlantı koparsa otomatik yeniden bağlan (en fazla 3 kez)"));
}

// `collect` copies the widgets into `m_state` without checking them; validation is left to `save`.
// A blank selection or an unparsable id keeps the previous host. A checked id of -1, which means
// no button is checked, keeps the previous kind.
void TunnelEditorSheet::collect() {
    m_state.name = m_name->text().toStdString();
    if (m_host->currentIndex() >= 0) {
        if (const auto id = TermUUID::parse(m_host->currentData().toString().toStdString())) {
            m_state.hostProfileId = *id;
        }
    }
    const int mode = m_modes->checkedId();
    if (mode >= 0 && mode < static_cast<int>(kAllSSHTunnelKinds.size())) {
        m_state.kind = kAllSSHTunnelKinds[static_cast<std::size_t>(mode)];
    }
    m_state.localBindAddress = m_bind->text().toStdString();
    m_state.localPortText = m_localPort->text().toStdString();
    m_state.remoteHost = m_remoteHost->text().toStdString();
    m_state.remotePortText = m_remotePort->text().toStdString();
    m_state.autoReconnect = m_autoReconnect->isChecked();
}

// On success, the message is cleared and the model's field is turned off, which
// `TermStudioOverlays` reads as a model-side close. On failure, the sheet stays open and shows the
// state's validation error.
void TunnelEditorSheet::acceptSheet() {
    collect();
    if (m_state.save(*m_model)) {
        showValidation(std::nullopt);
        m_model->setTunnelEditorPresented(false);
    } else {
        showValidation(m_state.validationError);
    }
}

} // namespace vornterm

// The snippet editor sheet.
#include "app/ui/sheets/SnippetEditorSheet.h"

#include "app/ui/theme/TermTheme.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornterm {

SnippetEditorSheet::SnippetEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSheetDialog(std::move(model), "text.badge.star", parent)
    , m_state(SnippetEditorState::make(m_model->editingSnippet())) {
    // Builds m_state from the snippet the model is editing and fills every widget from it; only
    // the template is written back to m_state as it is typed, the other fields reach m_state in
    // collect when the sheet is accepted.
    setObjectName(QStringLiteral("snippetEditorSheet"));
    setMinimumWidth(520);
    // The labels exist before the rows that use them but get their text only in retranslate, so a
    // language change can rewrite them in place.
    for (auto& label : m_labels) {
        label = new QLabel(this);
    }
    auto* form = new QFormLayout();
    m_title = new QLineEdit(QString::fromStdString(m_state.title), this);
    m_group = new QLineEdit(QString::fromStdString(m_state.group), this);
    form->addRow(m_labels[0], m_title);
    form->addRow(m_labels[1], m_group);
    body()->addLayout(form);
    body()->addWidget(m_labels[2]);
    m_template = new QPlainTextEdit(QString::fromStdString(m_state.templateText), this);
    m_template->setFont(TermTheme::monospaceFont(13));
    m_template->setTabChangesFocus(true);
    m_template->setMinimumHeight(90);
    body()->addWidget(m_template);
    m_detected = new QLabel(this);
    m_detected->setTextFormat(Qt::PlainText);
    m_detected->setWordWrap(true);
    TermTheme::setRole(m_detected, "muted");
    body()->addWidget(m_detected);
    auto* lower = new QFormLayout();
    m_description = new QLineEdit(QString::fromStdString(m_state.description), this);
    lower->addRow(m_labels[3], m_description);
    body()->addLayout(lower);
    m_autoExecute = new QCheckBox(this);
    m_autoExecute->setChecked(m_state.autoExecute);
    body()->addWidget(m_autoExecute);
    // Keeping templateText current on each keystroke lets the detected-variables line follow the
    // template while the user types.
    connect(m_template, &QPlainTextEdit::textChanged, this, [this] {
        m_state.templateText = m_template->toPlainText().toStdString();
        showDetectedVariables();
    });
    // retranslate also calls showDetectedVariables, so the detected line is filled before the
    // first edit.
    retranslate();
}

// Joins the detected names with ", ": names host and port give "Detected variables: host, port",
// and no names give the dash.
void SnippetEditorSheet::showDetectedVariables() {
    QString names;
    for (const auto& name : m_state.detectedVariables()) {
        names +=
            (names.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(name);
    }
    m_detected->setText(t("Detected variables:", "Algılanan değişkenler:") + QLatin1Char(' ') +
                        (names.isEmpty() ? QStringLiteral("—") : names));
}

// Runs from the constructor and again whenever the model's language changes; the title depends on
// whether an existing snippet is being edited.
void SnippetEditorSheet::retranslate() {
    setTitle(m_state.isEditing ? t("Edit Command Snippet", "Komut Kısayolunu Düzenle")
                               : t("New Command Snippet", "Yeni Komut Kısayolu"));
    retranslateFrame(t("Save Snippet", "Kısayolu Kaydet"));
    m_labels[0]->setText(t("Title", "Başlık"));
    m_labels[1]->setText(t("Group", "Grup"));
    m_labels[2]->setText(t("Command Template (use {{var}} for parameters)",
                           "Komut Şablonu (parametre için {{degisken}} kullanın)"));
    m_labels[3]->setText(t("Description", "Açıklama"));
    m_title->setPlaceholderText(QStringLiteral("Tail Nginx Logs"));
    m_group->setPlaceholderText(QStringLiteral("Operations"));
    m_description->setPlaceholderText(t("Optional description...", "Opsiyonel açıklama..."));
    m_autoExecute->setText(
        t("Auto-execute (append Enter automatically)", "Otomatik çalıştır (sonuna Enter ekle)"));
    showDetectedVariables();
}

// Copies every widget into m_state; the template is copied again even though the text-change
// handler already keeps it current.
void SnippetEditorSheet::collect() {
    m_state.title = m_title->text().toStdString();
    m_state.group = m_group->text().toStdString();
    m_state.templateText = m_template->toPlainText().toStdString();
    m_state.description = m_description->text().toStdString();
    m_state.autoExecute = m_autoExecute->isChecked();
}

// The sheet is dismissed through the model flag only when save reports success; otherwise it stays
// open with the user's input.
void SnippetEditorSheet::acceptSheet() {
    collect();
    // Without a title and a template nothing happens, as the button promises nothing else.
    if (m_state.save(*m_model)) {
        m_model->setSnippetEditorPresented(false);
    }
}

} // namespace vornterm

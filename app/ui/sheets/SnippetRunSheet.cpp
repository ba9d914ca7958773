// The snippet variable form.
#include "app/ui/sheets/SnippetRunSheet.h"

#include "app/ui/theme/TermTheme.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vornterm {

SnippetRunSheet::SnippetRunSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSheetDialog(std::move(model), "play.rectangle.fill", parent)
    , m_state(*m_model->pendingRunSnippet()) {
    setObjectName(QStringLiteral("snippetRunSheet"));
    // The size is fixed; the scroll area holding the value fields lets a long variable list scroll
    // instead of growing the sheet.
    setFixedSize(kWidth, kHeight);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* fields = new QWidget(scroll);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    // One labelled field per variable, in the order of m_state.variables; each edit stores the
    // value under that name and refreshes the preview and run button.
    for (const auto& name : m_state.variables) {
        auto* field = new QLineEdit(fields);
        field->setPlaceholderText(QString::fromStdString(name));
        auto* label = new QLabel(QString::fromStdString(name), fields);
        label->setFont(TermTheme::monospaceFont(12));
        form->addRow(label, field);
        // name is captured by value, so each handler keeps its own copy of the variable name.
        connect(field, &QLineEdit::textChanged, this, [this, name](const QString& text) {
            m_state.values[name] = text.toStdString();
            refresh();
        });
        m_fields.push_back(field);
    }
    scroll->setWidget(fields);
    body()->addWidget(scroll, 1);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    TermTheme::setRole(m_notice, "warning");
    body()->addWidget(m_notice);
    m_previewTitle = new QLabel(this);
    TermTheme::setRole(m_previewTitle, "muted");
    body()->addWidget(m_previewTitle);
    m_preview = new QLabel(this);
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setWordWrap(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preview->setFont(TermTheme::monospaceFont(12));
    TermTheme::setRole(m_preview, "code");
    body()->addWidget(m_preview);
    // Broadcast on/off, tab and scope changes alter the notice and the run button title, so they
    // refresh the sheet; the observer is removed in the destructor.
    m_broadcastObserver = m_model->addObserver([this](TermStudioViewModel::Field field) {
        using Field = TermStudioViewModel::Field;
        if (field == Field::isBroadcastEnabled || field == Field::tabs ||
            field == Field::broadcastScope) {
            refresh();
        }
    });
    retranslate();
    // Focus goes to the first value field; with no variables no field takes focus.
    if (!m_fields.empty()) {
        m_fields.front()->setFocus();
    }
}

SnippetRunSheet::~SnippetRunSheet() {
    // The observer lambda captures this, so it has to be removed before the sheet is destroyed.
    m_model->removeObserver(m_broadcastObserver);
}

void SnippetRunSheet::retranslate() {
    setTitle(QString::fromStdString(m_state.snippet.title));
    m_previewTitle->setText(t("Rendered Command Preview", "Oluşturulan Komut Önizlemesi"));
    refresh();
}

// Recomputes everything that depends on values or broadcast state: the button title and its
// enabled state from canRun, the notice (hidden when empty) and the preview.
void SnippetRunSheet::refresh() {
    retranslateFrame(QString::fromStdString(m_state.runButtonTitle(*m_model)));
    acceptButton()->setEnabled(m_state.canRun());
    const std::string notice = SnippetRunState::broadcastNotice(*m_model);
    m_notice->setText(QString::fromStdString(notice));
    m_notice->setVisible(!notice.empty());
    // A very long preview is cut for display only; the command runs in full.
    QString preview = QString::fromStdString(m_state.preview());
    // A 2500-character preview shows as its first 2000 characters followed by an ellipsis.
    if (preview.size() > 2000) {
        preview = preview.left(2000) + QStringLiteral("…");
    }
    m_preview->setText(preview);
}

// Running is left to the state; this method does not close the sheet itself.
void SnippetRunSheet::acceptSheet() {
    m_state.run(*m_model);
}

} // namespace vornterm

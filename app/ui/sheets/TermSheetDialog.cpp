// The shared sheet frame.
#include "app/ui/sheets/TermSheetDialog.h"

#include "app/ui/sheets/TermOverlaySymbols.h"
#include "app/ui/theme/TermTheme.h"
#include "kit/text/VornText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornterm {

TermSheetDialog::TermSheetDialog(std::shared_ptr<TermStudioViewModel> model,
                                 std::string_view symbol, QWidget* parent)
    : QDialog(parent)
    , m_model(std::move(model)) {
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(TermTheme::kSpacingLarge);

    auto* header = new QHBoxLayout();
    m_symbol = new QLabel(this);
    m_symbol->setPixmap(overlaySymbol(symbol).pixmap(22, 22));
    header->addWidget(m_symbol);
    m_title = new QLabel(this);
    m_title->setFont(TermTheme::font(16, QFont::DemiBold));
    TermTheme::setRole(m_title, "title");
    header->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setIcon(overlaySymbol("xmark.circle.fill"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    // The close button and Cancel both reject the dialog.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    column->addLayout(header);

    m_body = new QVBoxLayout();
    m_body->setSpacing(TermTheme::kSpacing);
    column->addLayout(m_body, 1);

    m_validation = new QLabel(this);
    m_validation->setObjectName(QStringLiteral("validationMessage"));
    m_validation->setWordWrap(true);
    m_validation->setTextFormat(Qt::PlainText);
    TermTheme::setRole(m_validation, "danger");
    m_validation->hide();
    column->addWidget(m_validation);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    // Without auto-default, Enter goes to the accept button, which is the default.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_accept = new QPushButton(this);
    m_accept->setDefault(true);
    TermTheme::setRole(m_accept, "primary");
    // This connects to the overridden accept, not QDialog::accept, so clicking never closes the
    // dialog by itself; each subclass's acceptSheet decides what happens.
    connect(m_accept, &QPushButton::clicked, this, &TermSheetDialog::accept);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    // On a language change the observer calls the virtual retranslate, reaching the subclass
    // override because calls only come after construction has finished.
    m_observer = m_model->addObserver([this](TermStudioViewModel::Field field) {
        if (field == TermStudioViewModel::Field::language) {
            retranslate();
        }
    });
}

TermSheetDialog::~TermSheetDialog() {
    // The observer lambda captures this, so it must be removed before the frame is destroyed.
    m_model->removeObserver(m_observer);
}

void TermSheetDialog::accept() {
    // The guard stops acceptSheet from running through Enter or a direct accept() call while the
    // subclass has disabled the accept button.
    if (m_accept->isEnabled()) {
        acceptSheet();
    }
}

void TermSheetDialog::setTitle(const QString& title) {
    m_title->setText(title);
    setWindowTitle(title);
}

void TermSheetDialog::showValidation(const std::optional<std::string>& message) {
    // An empty optional clears and hides the line; any message, even an empty one, shows it.
    m_validation->setText(message ? QString::fromStdString(*message) : QString());
    m_validation->setVisible(message.has_value());
}

// Picks the English or Turkish text from the model's current language through vornText.
QString TermSheetDialog::t(std::string_view english, std::string_view turkish) const {
    return QString::fromStdString(
        vornkit::vornText(english, turkish, std::nullopt, m_model->language()));
}

// Subclasses pass their own accept title; Cancel and the close tooltip are translated here.
void TermSheetDialog::retranslateFrame(const QString& acceptTitle) {
    m_cancel->setText(t("Cancel", "İptal"));
    m_accept->setText(acceptTitle);
    m_close->setToolTip(t("Close", "Kapat"));
}

} // namespace vornterm

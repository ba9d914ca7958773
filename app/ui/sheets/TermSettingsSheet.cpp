// The settings sheet.
#include "app/ui/sheets/TermSettingsSheet.h"

#include "app/ui/theme/TermTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vornterm {

namespace {
// Makes a 13-point demi-bold label with the "title" role; its text is set later in retranslate.
QLabel* sectionTitle(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(TermTheme::font(13, QFont::DemiBold));
    TermTheme::setRole(label, "title");
    return label;
}
} // namespace

TermSettingsSheet::TermSettingsSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent)
    : TermSheetDialog(std::move(model), "slider.horizontal.3", parent)
    , m_state(TermSettingsFormState::make(m_model->settings())) {
    setObjectName(QStringLiteral("settingsSheet"));
    setMinimumWidth(520);
    for (auto& label : m_labels) {
        label = new QLabel(this);
    }
    m_engineSection = sectionTitle(this);
    body()->addWidget(m_engineSection);
    auto* engine = new QFormLayout();
    m_shell = new QLineEdit(QString::fromStdString(m_state.defaultShellPath), this);
    m_shell->setPlaceholderText(QStringLiteral("/bin/zsh"));
    engine->addRow(m_labels[0], m_shell);

    auto* fontRow = new QHBoxLayout();
    m_font = new QSlider(Qt::Horizontal, this);
    // The slider covers the form state's minimum to maximum font size in steps of one, for both
    // single and page steps.
    m_font->setRange(TermSettingsFormState::kFontSliderMinimum,
                     TermSettingsFormState::kFontSliderMaximum);
    m_font->setSingleStep(1);
    m_font->setPageStep(1);
    {
        // Blocking signals keeps the initial setValue from running the change handler, so
        // m_fontMoved stays false; a stored size of 13.4 shows as 13 on the slider but stays 13.4
        // unless the user moves it.
        const QSignalBlocker block(m_font);
        m_font->setValue(static_cast<int>(std::lround(m_state.fontSize)));
    }
    m_fontValue = new QLabel(this);
    m_fontValue->setMinimumWidth(28);
    fontRow->addWidget(m_font, 1);
    fontRow->addWidget(m_fontValue);
    // Only a size the user picks replaces the stored one, which may lie outside the slider.
    connect(m_font, &QSlider::valueChanged, this, [this](int value) {
        // This flag tells collect to take the slider's value instead of the stored size.
        m_fontMoved = true;
        m_state.fontSize = value;
        showFontSize();
    });
    engine->addRow(m_labels[1], fontRow);

    m_scrollback = new QComboBox(this);
    auto choices = std::vector<std::int64_t>(TermSettingsFormState::kScrollbackChoices.begin(),
                                             TermSettingsFormState::kScrollbackChoices.end());
    if (std::find(choices.begin(), choices.end(), m_state.scrollbackLines) == choices.end()) {
        // A stored value off the list stays choosable, so opening and saving changes nothing.
        choices.push_back(m_state.scrollbackLines);
        std::sort(choices.begin(), choices.end());
    }
    // Each item holds its line count as data and gets its text only in retranslate; the entry
    // equal to the stored value becomes current.
    for (const auto lines : choices) {
        m_scrollback->addItem(QString(), QVariant::fromValue<qlonglong>(lines));
        if (lines == m_state.scrollbackLines) {
            m_scrollback->setCurrentIndex(m_scrollback->count() - 1);
        }
    }
    engine->addRow(m_labels[2], m_scrollback);
    m_cursor = new QComboBox(this);
    // Entries follow the order of kAllTerminalCursorStyles; retranslate names entries 0, 1 and 2
    // Block, Bar and Underline, and collect maps the index back through the same array.
    for (const auto style : kAllTerminalCursorStyles) {
        m_cursor->addItem(QString());
        if (style == m_state.cursorStyle) {
            m_cursor->setCurrentIndex(m_cursor->count() - 1);
        }
    }
    engine->addRow(m_labels[3], m_cursor);
    body()->addLayout(engine);

    m_safetySection = sectionTitle(this);
    body()->addWidget(m_safetySection);
    m_confirm = new QCheckBox(this);
    m_confirm->setChecked(m_state.broadcastConfirmRequired);
    m_hideDock = new QCheckBox(this);
    m_hideDock->setChecked(m_state.hideDockIcon);
    m_startInTray = new QCheckBox(this);
    m_startInTray->setChecked(m_state.startInMenuBarOnly);
    body()->addWidget(m_confirm);
    body()->addWidget(m_hideDock);
    body()->addWidget(m_startInTray);

    auto* lower = new QFormLayout();
    m_language = new QComboBox(this);
    // Entry 0 is "System" with empty data; the sorted languages follow, each with its code as
    // data.
    m_language->addItem(QString(), QString());
    for (const auto language : vornkit::VornLanguage::sortedCases()) {
        const QString code = QString::fromUtf8(language.code().data(),
                                               static_cast<qsizetype>(language.code().size()));
        m_language->addItem(QString::fromStdString(std::string(language.nativeName())) +
                                QStringLiteral(" — ") +
                                QString::fromStdString(std::string(language.englishName())),
                            code);
    }
    {
        const QSignalBlocker block(m_language);
        // Index 0 while following the system; otherwise the entry whose data matches the model's
        // language code, and a code not in the list gives -1, which std::max turns into 0.
        m_language->setCurrentIndex(
            vornkit::VornLanguage::isFollowingSystem()
                ? 0
                : std::max(0, m_language->findData(QString::fromUtf8(
                                  m_model->language().code().data(),
                                  static_cast<qsizetype>(m_model->language().code().size())))));
    }
    // activated fires only on a user choice; the language is applied at once without waiting for
    // Save, and an empty code means follow the system.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const std::string code = m_language->itemData(index).toString().toStdString();
        TermSettingsFormState::chooseLanguage(
            *m_model, code.empty() ? std::nullopt : vornkit::VornLanguage::fromCode(code));
    });
    lower->addRow(m_labels[4], m_language);
    // The shortcut is shown as a fixed badge and is not editable here.
    m_shortcut = new QLabel(QStringLiteral("Ctrl+Alt+K"), this);
    m_shortcut->setFont(TermTheme::monospaceFont(12, QFont::DemiBold));
    TermTheme::setRole(m_shortcut, "badge");
    lower->addRow(m_labels[5], m_shortcut);
    body()->addLayout(lower);
    retranslate();
}

void TermSettingsSheet::showFontSize() {
    // Shows the size rounded to a whole number, so 13.6 shows as 14.
    m_fontValue->setText(QString::number(std::lround(m_state.fontSize)));
}

void TermSettingsSheet::retranslate() {
    setTitle(t("VornTerm Settings", "VornTerm Ayarları"));
    retranslateFrame(t("Save Settings", "Ayarları Kaydet"));
    m_engineSection->setText(t("Terminal Engine", "Terminal Motoru"));
    m_labels[0]->setText(t("Default Login Shell", "Varsayılan Kabuk (Shell)"));
    m_labels[1]->setText(t("Font Size", "Yazı Boyutu"));
    m_labels[2]->setText(t("Scrollback History", "Geri Kaydırma Geçmişi"));
    m_labels[3]->setText(t("Cursor Style", "İmleç Stili"));
    // The locale only formats the scrollback counts: 10000 reads "10,000 lines" in English and
    // "10.000 satır" in Turkish.
    const QLocale locale(m_model->language() == vornkit::VornLanguage::tr ? QLocale::Turkish
                                                                          : QLocale::English);
    for (int i = 0; i < m_scrollback->count(); ++i) {
        m_scrollback->setItemText(i, locale.toString(m_scrollback->itemData(i).toLongLong()) +
                                         QLatin1Char(' ') + t("lines", "satır"));
    }
    m_cursor->setItemText(0, t("Block", "Blok"));
    m_cursor->setItemText(1, t("Bar", "Çubuk"));
    m_cursor->setItemText(2, t("Underline", "Alt Çizgi"));
    m_safetySection->setText(
        t("Safety & Desktop Integration", "Güvenlik ve Masaüstü Entegrasyonu"));
    m_confirm->setText(t("Ask confirmation before enabling Broadcast Input",
                         "Toplu Yayın Girişi açılmadan önce onay iste"));
    m_hideDock->setText(t("Hide Taskbar Entry (System Tray Mode)",
                          "Görev Çubuğu Girdisini Gizle (Sistem Tepsisi Modu)"));
    m_startInTray->setText(t("Start silently in the system tray on launch",
                             "Açılışta yalnızca sistem tepsisinde başla"));
    m_labels[4]->setText(t("Interface Language", "Arayüz Dili"));
    m_language->setItemText(0, t("System", "Sistem"));
    m_labels[5]->setText(t("Global Quick-Toggle Shortcut", "Global Hızlı Aç/Kapat Kısayolu"));
    showFontSize();
}

// Copies the widgets into m_state; the font size only when the slider was moved, and the cursor
// style only for a valid index, so index -1 keeps the stored style.
void TermSettingsSheet::collect() {
    m_state.defaultShellPath = m_shell->text().toStdString();
    if (m_fontMoved) {
        m_state.fontSize = m_font->value();
    }
    m_state.scrollbackLines = m_scrollback->currentData().toLongLong();
    const int cursor = m_cursor->currentIndex();
    if (cursor >= 0 && cursor < static_cast<int>(kAllTerminalCursorStyles.size())) {
        m_state.cursorStyle = kAllTerminalCursorStyles[static_cast<std::size_t>(cursor)];
    }
    m_state.broadcastConfirmRequired = m_confirm->isChecked();
    m_state.hideDockIcon = m_hideDock->isChecked();
    m_state.startInMenuBarOnly = m_startInTray->isChecked();
}

// Saves unconditionally; the return value of save, if any, is not used here.
void TermSettingsSheet::acceptSheet() {
    collect();
    m_state.save(*m_model);
}

} // namespace vornterm

// The settings sheet: shell, font size, scrollback, cursor style, the three switches, the
// interface language (applied at once) and the global shortcut.
#pragma once

#include "app/studio/TermSettingsFormState.h"
#include "app/ui/sheets/TermSheetDialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSlider;

namespace vornterm {

class TermSettingsSheet : public TermSheetDialog {
public:
    TermSettingsSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);

    const TermSettingsFormState& state() const { return m_state; }
    QLineEdit* shellField() const { return m_shell; }
    QSlider* fontSlider() const { return m_font; }
    QComboBox* scrollbackPicker() const { return m_scrollback; }
    QComboBox* cursorPicker() const { return m_cursor; }
    // "System" first (data: empty), then every interface language (data: its code).
    QComboBox* languagePicker() const { return m_language; }

protected:
    void acceptSheet() override;
    void retranslate() override;

private:
    void collect();
    void showFontSize();

    TermSettingsFormState m_state;
    QLineEdit* m_shell = nullptr;
    QSlider* m_font = nullptr;
    QLabel* m_fontValue = nullptr;
    bool m_fontMoved = false;
    QComboBox* m_scrollback = nullptr;
    QComboBox* m_cursor = nullptr;
    QCheckBox* m_confirm = nullptr;
    QCheckBox* m_hideDock = nullptr;
    QCheckBox* m_startInTray = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_shortcut = nullptr;
    QLabel* m_engineSection = nullptr;
    QLabel* m_safetySection = nullptr;
    std::array<QLabel*, 6> m_labels{};
};

} // namespace vornterm

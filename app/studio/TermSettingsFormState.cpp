// The settings sheet's save and its live language choice.
#include "app/studio/TermSettingsFormState.h"

#include "app/studio/TermStudioViewModel.h"
#include "kit/text/VornText.h"

namespace vornterm {

// Copies the stored settings field by field. The interface language is not one of the fields;
// chooseLanguage applies it separately.
TermSettingsFormState TermSettingsFormState::make(const TermSettings& settings) {
    TermSettingsFormState state;
    state.defaultShellPath = settings.defaultShellPath;
    state.fontSize = settings.fontSize;
    state.scrollbackLines = settings.scrollbackLines;
    state.cursorStyle = settings.cursorStyle;
    state.broadcastConfirmRequired = settings.broadcastConfirmRequired;
    state.hideDockIcon = settings.hideDockIcon;
    state.startInMenuBarOnly = settings.startInMenuBarOnly;
    return state;
}

// The form keeps values exactly as edited, for example a font size outside the slider's range. All
// normalising is left to TermSettings::fromEditedValues.
TermSettings TermSettingsFormState::toSettings() const {
    return TermSettings::fromEditedValues(defaultShellPath, fontSize, scrollbackLines, cursorStyle,
                                          broadcastConfirmRequired, hideDockIcon,
                                          startInMenuBarOnly);
}

// The settings are updated before the sheet closes and the toast appears. The toast text uses the
// model's language at that moment.
void TermSettingsFormState::save(TermStudioViewModel& model) const {
    model.updateSettings(toSettings());
    model.setSettingsPresented(false);
    model.showToast(
        vornkit::vornText("Settings saved", "Ayarlar kaydedildi", std::nullopt, model.language()),
        false);
}

void TermSettingsFormState::chooseLanguage(TermStudioViewModel& model,
                                           std::optional<vornkit::VornLanguage> language) {
    // An explicit choice sets both the process-wide current language and the model's.
    if (language) {
        vornkit::VornLanguage::setCurrent(*language);
        model.setLanguage(*language);
    } else {
        // The stored choice stays "system" while the resolved language is applied.
        vornkit::VornLanguage::applyFollowSystem(
            [&] { model.setLanguage(vornkit::VornLanguage::current()); });
    }
    // Runs after either branch, once the model's language has been set.
    model.publishLiveTile();
}

} // namespace vornterm

// The snippet editor's save rule and its detected variables.
#include "app/studio/SnippetEditorState.h"

#include "app/studio/TermStudioViewModel.h"
#include "core/library/SnippetTemplateEngine.h"
#include "core/ssh/SSHText.h"

namespace vornterm {

// With no snippet the state keeps its declared defaults: group "Operations", a freshly generated
// id and isEditing false. With one, every editable field and its id are copied, so makeSnippet
// later builds the record under the edited snippet's id rather than a new one.
SnippetEditorState SnippetEditorState::make(const std::optional<CommandSnippet>& editing) {
    SnippetEditorState state;
    if (editing) {
        state.title = editing->title;
        state.group = editing->group;
        state.templateText = editing->templateText;
        state.description = editing->description;
        state.autoExecute = editing->autoExecute;
        state.snippetID = editing->id;
        state.isEditing = true;
    }
    return state;
}

std::vector<std::string> SnippetEditorState::detectedVariables() const {
    return SnippetTemplateEngine::extractVariables(templateText);
}

std::optional<CommandSnippet> SnippetEditorState::makeSnippet() const {
    std::string trimmedTitle = detail::trimmed(title);
    std::string trimmedTemplate = detail::trimmed(templateText);
    // Only title and template are required. A title of "   " trims to empty and yields nothing,
    // while a blank description is allowed and is saved as an empty string.
    if (trimmedTitle.empty() || trimmedTemplate.empty()) {
        return std::nullopt;
    }
    std::string trimmedGroup = detail::trimmed(group);
    // A blank group becomes "General", not the "Operations" that a new form starts with.
    if (trimmedGroup.empty()) {
        trimmedGroup = "General";
    }
    return CommandSnippet(snippetID, std::move(trimmedTitle), std::move(trimmedGroup),
                          std::move(trimmedTemplate), detail::trimmed(description), autoExecute);
}

bool SnippetEditorState::save(TermStudioViewModel& model) const {
    const auto snippet = makeSnippet();
    // An incomplete form returns before the model is touched, so nothing is saved and the caller
    // keeps the sheet open.
    if (!snippet) {
        return false;
    }
    model.saveSnippet(*snippet);
    return true;
}

} // namespace vornterm

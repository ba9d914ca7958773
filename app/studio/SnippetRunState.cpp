// The snippet variable form's preview, button state and run.
#include "app/studio/SnippetRunState.h"

#include "app/studio/TermStudioViewModel.h"
#include "core/library/SnippetTemplateEngine.h"
#include "kit/text/VornText.h"

namespace vornterm {

// The member initialisers run in declaration order, and snippet is declared before variables.
// snippet.templateText therefore already holds the moved-in template when extractVariables reads
// it; swapping the two members would make it read a moved-from or empty snippet.
SnippetRunState::SnippetRunState(CommandSnippet pending)
    : snippet(std::move(pending))
    , variables(SnippetTemplateEngine::extractVariables(snippet.templateText)) {}

std::string SnippetRunState::preview() const {
    return SnippetTemplateEngine::render(snippet.templateText, values, true);
}

// Uses the engine's own missing-variable check on the live values map, so the button state and the
// actual run rule cannot drift apart.
bool SnippetRunState::canRun() const {
    return SnippetTemplateEngine::missingVariables(snippet.templateText, values).empty();
}

std::string SnippetRunState::runButtonTitle(const TermStudioViewModel& model) const {
    const auto language = model.language();
    // Broadcast takes precedence: while it is on, the label is "Broadcast Command" whatever
    // autoExecute says.
    if (model.isBroadcastEnabled()) {
        return vornkit::vornText("Broadcast Command", "Toplu Gönder", std::nullopt, language);
    }
    return snippet.autoExecute
               ? vornkit::vornText("Run Command", "Komutu Çalıştır", std::nullopt, language)
               : vornkit::vornText("Insert Command", "Komutu Yapıştır", std::nullopt, language);
}

std::string SnippetRunState::broadcastNotice(const TermStudioViewModel& model) {
    if (!model.isBroadcastEnabled()) {
        return {};
    }
    // Both language variants are built with the same count before vornText picks one. With three
    // target panes the English text reads "Broadcast is ON — will execute in 3 pane(s)."
    const std::string n = std::to_string(model.broadcastTargetPanes().size());
    return vornkit::vornText("Broadcast is ON — will execute in " + n + " pane(s).",
                             "Toplu Yayın AÇIK — " + n + " bölmede çalıştırılacak.", std::nullopt,
                             model.language());
}

void SnippetRunState::cancel(TermStudioViewModel& model) {
    model.setPendingRunSnippet(std::nullopt);
}

bool SnippetRunState::run(TermStudioViewModel& model) const {
    // Rechecks canRun even though the button may already be disabled, so a call with a missing
    // value leaves the model untouched.
    if (!canRun()) {
        return false;
    }
    model.runPendingSnippet(values);
    return true;
}

} // namespace vornterm

// The snippet variable form: one value per template variable, the preview and the run button.
#pragma once

#include "core/library/CommandSnippet.h"

#include <map>
#include <string>
#include <vector>

namespace vornterm {

class TermStudioViewModel;

struct SnippetRunState {
    CommandSnippet snippet;
    std::map<std::string, std::string> values;
    // Fixed when the form opens, in the engine's order.
    std::vector<std::string> variables;

    explicit SnippetRunState(CommandSnippet pending);

    // The template rendered with the current values, parameters sanitised.
    std::string preview() const;
    // Whether every variable has a value that is more than white space.
    bool canRun() const;
    // The run button's label for the model's broadcast state and language.
    std::string runButtonTitle(const TermStudioViewModel& model) const;
    // The notice shown while broadcast is on; empty while it is off.
    static std::string broadcastNotice(const TermStudioViewModel& model);
    // Cancel: clears the model's pending snippet.
    static void cancel(TermStudioViewModel& model);
    // Runs through the model (which clears the pending snippet); false while a value is missing.
    bool run(TermStudioViewModel& model) const;
};

} // namespace vornterm

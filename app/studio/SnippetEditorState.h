// The snippet editor's fields as typed, its detected variables and its save.
#pragma once

#include "core/library/CommandSnippet.h"
#include "core/ssh/TermUUID.h"

#include <optional>
#include <string>
#include <vector>

namespace vornterm {

class TermStudioViewModel;

struct SnippetEditorState {
    std::string title;
    std::string group = "Operations";
    std::string templateText;
    std::string description;
    bool autoExecute = false;
    TermUUID snippetID = TermUUID::generate();
    bool isEditing = false;

    static SnippetEditorState make(const std::optional<CommandSnippet>& editing);

    // The variables the template engine finds in the template as it stands.
    std::vector<std::string> detectedVariables() const;
    // The snippet to save; nothing while the trimmed title or template is empty.
    std::optional<CommandSnippet> makeSnippet() const;
    // "Save Snippet": true when saved, so the sheet closes; otherwise nothing happens.
    bool save(TermStudioViewModel& model) const;
};

} // namespace vornterm

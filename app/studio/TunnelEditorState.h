// The tunnel editor's fields as typed, and turning them into a saved tunnel rule.
#pragma once

#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelKind.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/ssh/TermUUID.h"
#include "kit/text/VornLanguage.h"

#include <optional>
#include <string>
#include <vector>

namespace vornterm {

class TermStudioViewModel;

struct TunnelEditorState {
    std::string name;
    TermUUID hostProfileId = TermUUID::generate();
    SSHTunnelKind kind = SSHTunnelKind::local;
    std::string localBindAddress = "127.0.0.1";
    std::string localPortText = "5432";
    std::string remoteHost = "127.0.0.1";
    std::string remotePortText = "5432";
    bool autoReconnect = false;
    std::optional<std::string> validationError;
    TermUUID ruleID = TermUUID::generate();
    bool isEditing = false;

    // A new tunnel on the first saved host, or a copy of `editing`'s fields.
    static TunnelEditorState make(const std::optional<SSHTunnelRule>& editing,
                                  const std::vector<SSHHostProfile>& hosts);

    // Parses, trims, names and checks the rule; on failure sets validationError.
    std::optional<SSHTunnelRule> makeRule(vornkit::VornLanguage language);
    // "Save Tunnel": true when the model saved the rule, so the sheet closes.
    bool save(TermStudioViewModel& model);
};

} // namespace vornterm

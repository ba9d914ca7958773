// The tunnel editor's save: ports, the default name and the rule check.
#include "app/studio/TunnelEditorState.h"

#include "app/studio/TermFormText.h"
#include "app/studio/TermStudioViewModel.h"
#include "core/ssh/SSHText.h"
#include "core/ssh/SSHValidationError.h"
#include "kit/text/VornText.h"

namespace vornterm {

namespace {
// Used when the remote port text does not parse as a decimal integer, so a blank or mistyped
// remote port becomes 80 here rather than an error at this step.
constexpr std::int64_t kDefaultRemotePort = 80;
}

TunnelEditorState TunnelEditorState::make(const std::optional<SSHTunnelRule>& editing,
                                          const std::vector<SSHHostProfile>& hosts) {
    TunnelEditorState state;
    // A new tunnel starts on the first host in the list. With no hosts, it keeps the freshly
    // generated hostProfileId.
    if (!editing) {
        if (!hosts.empty()) {
            state.hostProfileId = hosts.front().id;
        }
        return state;
    }
    const SSHTunnelRule& rule = *editing;
    state.name = rule.name;
    state.hostProfileId = rule.hostProfileId;
    state.kind = rule.kind;
    state.localBindAddress = rule.localBindAddress;
    state.localPortText = std::to_string(rule.localPort);
    state.remoteHost = rule.remoteHost;
    state.remotePortText = std::to_string(rule.remotePort);
    state.autoReconnect = rule.autoReconnect;
    // Carries the edited rule's id over, so the rule built on save has the same id as the one
    // being edited.
    state.ruleID = rule.id;
    state.isEditing = true;
    return state;
}

std::optional<SSHTunnelRule> TunnelEditorState::makeRule(vornkit::VornLanguage language) {
    const auto localPort = detail::parsePortText(localPortText);
    // The local port must parse through parsePortText, and the message states its 1–65535 range. A
    // failure stops here before any rule is built.
    if (!localPort) {
        validationError =
            vornkit::vornText("Local port must be between 1 and 65535.",
                              "Yerel port 1-65535 arasında olmalıdır.", std::nullopt, language);
        return std::nullopt;
    }
    // Unlike the local port, the remote port is only parsed as a decimal integer here. A parse
    // failure falls back to kDefaultRemotePort below.
    const auto remotePort = detail::parseDecimalInteger(detail::trimmed(remotePortText));
    std::string ruleName = detail::trimmed(name);
    if (ruleName.empty()) {
        // The default name is the kind's short code, a space, a colon and the local port. For
        // example, a code X with local port 5432 gives "X :5432".
        ruleName = std::string(shortCode(kind)) + " :" + std::to_string(*localPort);
    }
    SSHTunnelRule rule(ruleID, std::move(ruleName), hostProfileId, kind,
                       detail::trimmed(localBindAddress), *localPort, detail::trimmed(remoteHost),
                       remotePort.value_or(kDefaultRemotePort), autoReconnect);
    // Checked here as well as by the model, so that a refused rule keeps the sheet and its
    // input instead of closing it behind a message.
    if (const auto error = rule.validate()) {
        validationError = error->description();
        return std::nullopt;
    }
    // Clears the message from an earlier failed attempt, so a successful build leaves no stale
    // error.
    validationError.reset();
    return rule;
}

bool TunnelEditorState::save(TermStudioViewModel& model) {
    // Builds the rule with the model's language, so a validation message matches the interface. On
    // failure nothing reaches the model, and validationError holds the reason.
    auto rule = makeRule(model.language());
    if (!rule) {
        return false;
    }
    model.saveTunnel(*rule);
    return true;
}

} // namespace vornterm

// The host editor's save: port, trimming, defaults, tags, keep-alive and validation.
#include "app/studio/HostEditorState.h"

#include "app/studio/TermFormText.h"
#include "app/studio/TermStudioViewModel.h"
#include "core/library/TermVaultStore.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"
#include "kit/text/VornText.h"

namespace vornterm {

namespace {
// Used when the keep-alive text does not parse.
constexpr std::int64_t kDefaultKeepAlive = 30;
constexpr const char* kDefaultGroup = "General";

// For example, {"prod", "db"} with ", " gives "prod, db". An empty list gives "".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}
} // namespace

HostEditorState HostEditorState::make(const std::optional<SSHHostProfile>& editing) {
    HostEditorState state;
    // For a new host, every field keeps its default from the struct, including a freshly generated
    // hostID.
    if (!editing) {
        return state;
    }
    const SSHHostProfile& host = *editing;
    state.name = host.name;
    state.hostname = host.hostname;
    state.portText = std::to_string(host.port);
    state.username = host.username;
    state.identityFilePath = host.identityFilePath;
    state.proxyJump = host.proxyJump;
    state.groupName = host.groupName;
    // Tags are joined with ", " so that splitCommaList can read them back on save.
    state.tagsText = joined(host.tags, ", ");
    state.forwardAgent = host.forwardAgent;
    state.keepAliveText = std::to_string(host.keepAliveIntervalSec);
    state.colorTag = host.colorTag;
    state.notes = host.notes;
    state.useKeychainSecret = host.useKeychainSecret;
    state.logInWithStoredSecret = host.logInWithStoredSecret;
    // Keeping the host's id means the profile built on save carries the same id as the host being
    // edited.
    state.hostID = host.id;
    state.isEditing = true;
    return state;
}

std::optional<std::string> HostEditorState::loadStoredSecret(TermVaultStore& vault,
                                                             const HostEditorState& state) {
    // Returns nothing for a new host or when the keyring option is off, and does not touch the
    // vault in that case.
    if (!state.isEditing || !state.useKeychainSecret) {
        return std::nullopt;
    }
    return vault.loadSecret(state.hostID);
}

std::optional<SSHHostProfile> HostEditorState::makeProfile(vornkit::VornLanguage language) {
    // The port is checked first. A bad port stops the save before any other field is looked at.
    const auto port = detail::parsePortText(portText);
    if (!port) {
        validationError =
            vornkit::vornText("Port must be between 1 and 65535.",
                              "Port 1 ile 65535 arasında olmalıdır.", std::nullopt, language);
        return std::nullopt;
    }
    std::string host = detail::trimmed(hostname);
    std::string displayName = detail::trimmed(name);
    // A blank name falls back to the trimmed hostname. For example, name "  " and hostname " db1 "
    // both become "db1".
    if (displayName.empty()) {
        displayName = host;
    }
    std::string group = detail::trimmed(groupName);
    if (group.empty()) {
        group = kDefaultGroup;
    }
    // Empty or unparsable keep-alive text becomes 30.
    const auto keepAlive = detail::parseDecimalInteger(detail::trimmed(keepAliveText));
    SSHHostProfile profile(
        hostID, std::move(displayName), std::move(host), *port, detail::trimmed(username),
        detail::trimmed(identityFilePath), detail::trimmed(proxyJump), std::move(group),
        detail::splitCommaList(tagsText), forwardAgent, keepAlive.value_or(kDefaultKeepAlive),
        colorTag, detail::trimmed(notes), useKeychainSecret);
    profile.logInWithStoredSecret = logInWithStoredSecret;
    // Validation runs on the fully built profile, and its error text replaces any earlier one.
    if (const auto error = SSHCommandBuilder::validate(profile)) {
        validationError = error->description();
        return std::nullopt;
    }
    // A successful build clears the error left by an earlier failed attempt.
    validationError.reset();
    return profile;
}

bool HostEditorState::save(TermStudioViewModel& model) {
    auto profile = makeProfile(model.language());
    if (!profile) {
        return false;
    }
    // When the option is on, the secret is passed even if it is an empty string. When it is off,
    // no secret is passed.
    model.saveHost(*profile, useKeychainSecret ? std::optional<std::string>(keychainSecretInput)
                                               : std::nullopt);
    return true;
}

} // namespace vornterm

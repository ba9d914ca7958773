// The host editor's fields as typed, and turning them into a saved host profile.
#pragma once

#include "core/ssh/SSHHostColorTag.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/TermUUID.h"
#include "kit/text/VornLanguage.h"

#include <optional>
#include <string>

namespace vornterm {

class TermStudioViewModel;
class TermVaultStore;

struct HostEditorState {
    std::string name;
    std::string hostname;
    std::string portText = "22";
    std::string username;
    std::string identityFilePath;
    std::string proxyJump;
    std::string groupName = "General";
    std::string tagsText;
    bool forwardAgent = false;
    std::string keepAliveText = "30";
    SSHHostColorTag colorTag = SSHHostColorTag::indigo;
    std::string notes;
    bool useKeychainSecret = false;
    std::string keychainSecretInput;
    // "Use the stored secret to log in": only meaningful while useKeychainSecret is on.
    bool logInWithStoredSecret = true;
    std::optional<std::string> validationError;
    TermUUID hostID = TermUUID::generate();
    bool isEditing = false;

    // A new host, or a copy of `editing`'s fields. The stored secret is not read here: the
    // keyring may be slow, so the caller fills keychainSecretInput (see loadStoredSecret).
    static HostEditorState make(const std::optional<SSHHostProfile>& editing);
    // The stored secret of the edited host, when the profile keeps one in the keyring. Blocks for
    // up to the keyring's call deadline.
    static std::optional<std::string> loadStoredSecret(TermVaultStore& vault,
                                                       const HostEditorState& state);

    // Parses, trims and validates; on failure sets validationError (in `language`) and returns
    // nothing.
    std::optional<SSHHostProfile> makeProfile(vornkit::VornLanguage language);
    // "Save Host": the profile handed to the model with the secret when the option is on. True
    // when saved, so the sheet closes.
    bool save(TermStudioViewModel& model);
};

} // namespace vornterm

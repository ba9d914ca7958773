// Import of host profiles from ssh_config text and export of profiles as ssh_config text.
#pragma once

#include "core/ssh/SSHHostProfile.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

// Stateless text transformation; no Include processing, no Match evaluation, no network.
class SSHConfigParser {
public:
    // One profile per concrete host alias, in file order. Only HostName, User, Port, IdentityFile,
    // ProxyJump, ForwardAgent and ServerAliveInterval are read; gaps are filled from "Host *"
    // blocks; "%h" and "%%" in HostName are expanded. Bytes that are not UTF-8 read as U+FFFD.
    // Never fails: malformed lines are skipped and unsafe host names drop their alias.
    static std::vector<SSHHostProfile> parse(std::string_view text);

    // Parses HOME/.ssh/config; a missing or unreadable file gives an empty list.
    static std::vector<SSHHostProfile> loadDefaultConfig(const std::string& homeDirectory);

    // "# Exported by VornTerm", then one Host block per profile with a usable alias and host.
    // (Named exportConfig because "export" is reserved in C++.)
    static std::string exportConfig(const std::vector<SSHHostProfile>& profiles);
};

} // namespace vornterm

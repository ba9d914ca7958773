// Turns validated host profiles and tunnel rules into argument vectors for the system ssh client.
#pragma once

#include "core/pty/PTYLaunchSpec.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHResult.h"
#include "core/ssh/SSHTunnelRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

// Stateless; every operation is safe on any thread. Vectors exclude argv[0], are handed to the
// launcher as lists (never joined into a shell line) and end with "--" and the destination.
class SSHCommandBuilder {
public:
    static constexpr std::string_view sshExecutablePath = "/usr/bin/ssh";

    // Token rules. Each trims its input first; the trimmed text must be non-empty and must not
    // begin with "-". Characters at or above U+0080 always pass.
    // Hosts: no controls, space, DEL, or any of " $ ' / ; @ \ ` & | < > ( ) { } ,
    static bool isSafeHostToken(std::string_view text);
    // Users: as hosts, except that "$" and "," pass.
    static bool isSafeUserToken(std::string_view text);
    // Comma-separated hops (user@host:port), each non-empty, not starting with "-", with no "-"
    // right after an "@", free of controls, space, DEL and " $ ' ; ` & | < > ( ) { } \ #
    static bool isSafeProxyJump(std::string_view text);
    // Paths: no controls (U+0000…U+001F) and no DEL; spaces, "/" and "~" pass.
    static bool isSafeIdentityPath(std::string_view text);

    // Profile validation; the first failure wins. Nothing means the profile is usable.
    static std::optional<SSHValidationError> validate(const SSHHostProfile& profile);

    // "user@host" from the trimmed user and host, or the host alone when there is no user.
    static std::string destinationToken(const SSHHostProfile& profile);

    // -p PORT [-i KEY] [-J JUMPS] [-A] [-o ServerAliveInterval=N -o ServerAliveCountMax=3] -- DEST
    static SSHResult<std::vector<std::string>>
    buildInteractiveArguments(const SSHHostProfile& profile);

    // The interactive vector of a temporary profile: port 22 and no user unless given, keep-alive
    // 30 seconds, validated like a saved profile.
    static SSHResult<std::vector<std::string>>
    buildQuickSSHArguments(std::string_view host, const std::optional<std::string>& user,
                           std::optional<std::int64_t> port);

    // -N -T, exit on forward failure, batch mode, keep-alive (30 s unless the profile sets one),
    // the rule's forward flag, -p, -i, -J, then -- DEST. Never agent forwarding.
    static SSHResult<std::vector<std::string>> buildTunnelArguments(const SSHTunnelRule& rule,
                                                                    const SSHHostProfile& profile);

    // Launch specs of an SSH pane: ssh with the interactive (or quick-connect) vector, no extra
    // environment, started in the current user's home directory.
    static SSHResult<PTYLaunchSpec> ssh(const SSHHostProfile& profile, std::int64_t rows,
                                        std::int64_t cols);
    static SSHResult<PTYLaunchSpec> quickSSH(std::string_view host,
                                             const std::optional<std::string>& user,
                                             std::optional<std::int64_t> port, std::int64_t rows,
                                             std::int64_t cols);

    // "~" and "~/…" become the current user's home, "~name/…" that user's home (both from the
    // password database); other paths, and unknown users, are returned unchanged.
    static std::string expandTildePath(std::string_view path);

    // The current user's home from the password database; $HOME, then "/", if it has no entry.
    static std::string currentUserHomeDirectory();

    // The temporary profile behind buildQuickSSHArguments.
    static SSHHostProfile quickConnectProfile(std::string_view host,
                                              const std::optional<std::string>& user,
                                              std::optional<std::int64_t> port);
};

} // namespace vornterm

// Hands stored secrets to the askpass helper of the ssh clients this process starts, over a
// private Unix socket, against one-time tokens bound to one host and one connection.
#pragma once

#include "core/askpass/SSHAskpassPrompt.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/TermUUID.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vornterm {

namespace detail {
class SSHAskpassBrokerCore;
} // namespace detail

// One connection's right to one stored secret. Its environment goes to the ssh client; dropping
// the grant revokes the token.
class SSHAskpassGrant {
public:
    SSHAskpassGrant(std::weak_ptr<detail::SSHAskpassBrokerCore> core, std::string token,
                    std::map<std::string, std::string> environment);
    SSHAskpassGrant(const SSHAskpassGrant&) = delete;
    SSHAskpassGrant& operator=(const SSHAskpassGrant&) = delete;
    ~SSHAskpassGrant();

    // SSH_ASKPASS, SSH_ASKPASS_REQUIRE=force, the socket, the host id and the token.
    const std::map<std::string, std::string>& environment() const { return m_environment; }

private:
    std::weak_ptr<detail::SSHAskpassBrokerCore> m_core;
    std::string m_token;
    std::map<std::string, std::string> m_environment;
};

class SSHAskpassBroker {
public:
    static constexpr std::string_view kHelperName = "vornterm-askpass";

    // Runs on a broker thread; must give up within a few seconds (the keyring store does).
    using SecretLookup = std::function<std::optional<std::string>(const TermUUID& hostID)>;
    // Told each time a stored secret answered a prompt, with the host's display name. Never
    // given the secret.
    using AnswerNotice = std::function<void(const std::string& hostName, SSHAskpassPromptKind)>;

    struct Options {
        // The helper ssh runs; the one next to the running executable when empty.
        std::string helperPath;
        SecretLookup lookup;
        AnswerNotice onAnswer;
        // Where the socket's private directory goes: $XDG_RUNTIME_DIR when empty, else /tmp.
        std::string runtimeDirectory;
        // Only a helper whose grandparent is this process (ssh's askpass child) is answered.
        // Tests that play the helper themselves may widen this to any descendant.
        bool requireDirectGrandchild = true;
    };

    // The helper next to the running executable, or the absolute path in VORNTERM_ASKPASS_HELPER.
    static std::string defaultHelperPath();

    // Nothing when the socket cannot be set up (the caller then starts clients without a grant).
    static std::unique_ptr<SSHAskpassBroker> create(Options options, std::string* error = nullptr);

    SSHAskpassBroker(const SSHAskpassBroker&) = delete;
    SSHAskpassBroker& operator=(const SSHAskpassBroker&) = delete;
    // Revokes every token, stops serving and removes the socket.
    ~SSHAskpassBroker();

    // A grant for one connection to the host, or nothing when the host does not log in with its
    // stored secret.
    std::shared_ptr<SSHAskpassGrant> issue(const SSHHostProfile& profile);
    // The same, with the grant's variables laid over `environment`.
    std::shared_ptr<SSHAskpassGrant> issue(const SSHHostProfile& profile,
                                           std::map<std::string, std::string>& environment);

    const std::string& socketPath() const;
    const std::string& helperPath() const;

private:
    explicit SSHAskpassBroker(std::shared_ptr<detail::SSHAskpassBrokerCore> core);
    std::shared_ptr<detail::SSHAskpassBrokerCore> m_core;
};

} // namespace vornterm

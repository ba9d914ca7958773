// A command received as a "vornterm:" URL, and its strict parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vornterm {

struct TermURLCommand {
    // Open an SSH connection. The host passes SSHCommandBuilder::isSafeHostToken, a user
    // isSafeUserToken, a port lies in 1…65535; none carries white space at its ends.
    struct SSH {
        std::string host;
        std::optional<std::string> user;
        std::optional<std::int64_t> port;
        friend bool operator==(const SSH&, const SSH&) = default;
    };
    // Toggle a saved tunnel named by identifier or by name (not validated here).
    struct Tunnel {
        std::string id;
        friend bool operator==(const Tunnel&, const Tunnel&) = default;
    };
    // Open a new local shell tab.
    struct Local {
        friend bool operator==(const Local&, const Local&) = default;
    };
    // Only bring the studio forward.
    struct Open {
        friend bool operator==(const Open&, const Open&) = default;
    };

    using Case = std::variant<SSH, Tunnel, Local, Open>;

    static TermURLCommand ssh(std::string host, std::optional<std::string> user = std::nullopt,
                              std::optional<std::int64_t> port = std::nullopt);
    static TermURLCommand tunnel(std::string id);
    static TermURLCommand local();
    static TermURLCommand open();

    // Nothing for every URL that is not a well-formed command: another scheme, an unknown action,
    // a missing or unsafe host, an unsafe user, a port outside 1…65535, an empty tunnel id.
    static std::optional<TermURLCommand> parse(std::string_view url);

    Case value;

    friend bool operator==(const TermURLCommand&, const TermURLCommand&) = default;
};

} // namespace vornterm

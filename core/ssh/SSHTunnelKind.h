// The three port-forwarding kinds with their raw values, ssh flags and short codes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vornterm {

enum class SSHTunnelKind { local, remote, dynamicSOCKS5 };

// Every case in declaration order.
inline constexpr std::array<SSHTunnelKind, 3> kAllSSHTunnelKinds{
    SSHTunnelKind::local, SSHTunnelKind::remote, SSHTunnelKind::dynamicSOCKS5};

// The persisted form and identity: "local", "remote", "dynamicSOCKS5".
std::string_view rawValue(SSHTunnelKind kind);
// "-L", "-R", "-D".
std::string_view sshFlag(SSHTunnelKind kind);
// "LOCAL", "REMOTE", "SOCKS5".
std::string_view shortCode(SSHTunnelKind kind);
// Exact, case-sensitive match of a raw value; anything else yields nothing.
std::optional<SSHTunnelKind> sshTunnelKindFromRawValue(std::string_view raw);

} // namespace vornterm

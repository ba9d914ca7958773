// Raw values, flags and short codes of SSHTunnelKind.
#include "core/ssh/SSHTunnelKind.h"

namespace vornterm {

std::string_view rawValue(SSHTunnelKind kind) {
    switch (kind) {
    case SSHTunnelKind::local:
        return "local";
    case SSHTunnelKind::remote:
        return "remote";
    case SSHTunnelKind::dynamicSOCKS5:
        return "dynamicSOCKS5";
    }
    // Reached only for a value outside the three cases, which then reads as "local".
    return "local";
}

std::string_view sshFlag(SSHTunnelKind kind) {
    switch (kind) {
    case SSHTunnelKind::local:
        return "-L";
    case SSHTunnelKind::remote:
        return "-R";
    case SSHTunnelKind::dynamicSOCKS5:
        return "-D";
    }
    // A value outside the cases falls back to the local flag.
    return "-L";
}

// The dynamic kind's short code is "SOCKS5", not its raw value "dynamicSOCKS5".
std::string_view shortCode(SSHTunnelKind kind) {
    switch (kind) {
    case SSHTunnelKind::local:
        return "LOCAL";
    case SSHTunnelKind::remote:
        return "REMOTE";
    case SSHTunnelKind::dynamicSOCKS5:
        return "SOCKS5";
    }
    return "LOCAL";
}

// Matches only the rawValue spellings, so "LOCAL" or "-L" yields nothing.
std::optional<SSHTunnelKind> sshTunnelKindFromRawValue(std::string_view raw) {
    for (const auto kind : kAllSSHTunnelKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace vornterm

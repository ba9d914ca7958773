// SSHTunnelStatus: factories, derived values and a readable form for logs and test output.
#include "core/tunnel/SSHTunnelStatus.h"

#include <ostream>

namespace vornterm {

// Each factory passes its kind to the one private constructor, filling any payload that kind lacks
// with zero, a default timestamp or an empty message. This keeps the defaulted equality from
// telling apart two statuses of the same kind by stray fields. isRunning, activePID and operator<<
// read only the kind.
SSHTunnelStatus SSHTunnelStatus::active(std::int32_t pid, Timestamp startedAt) {
    return SSHTunnelStatus(Kind::active, pid, startedAt, {});
}

SSHTunnelStatus SSHTunnelStatus::error(std::string message) {
    return SSHTunnelStatus(Kind::error, 0, {}, std::move(message));
}

SSHTunnelStatus SSHTunnelStatus::stopped() {
    return SSHTunnelStatus(Kind::stopped, 0, {}, {});
}

SSHTunnelStatus SSHTunnelStatus::connecting() {
    return SSHTunnelStatus(Kind::connecting, 0, {}, {});
}

bool SSHTunnelStatus::isRunning() const {
    return m_kind == Kind::active || m_kind == Kind::connecting;
}

std::optional<std::int32_t> SSHTunnelStatus::activePID() const {
    // A connecting status has no pid yet, so only active yields one.
    if (m_kind == Kind::active) {
        return m_pid;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const SSHTunnelStatus& status) {
    switch (status.kind()) {
    case SSHTunnelStatus::Kind::active:
        return out << "active(pid " << status.pid() << ")";
    case SSHTunnelStatus::Kind::error:
        return out << "error(" << status.message() << ")";
    case SSHTunnelStatus::Kind::stopped:
        return out << "stopped";
    case SSHTunnelStatus::Kind::connecting:
        return out << "connecting";
    }
    // Reached only when the kind holds a value outside the four enumerators; the stream is
    // returned unchanged.
    return out;
}

} // namespace vornterm

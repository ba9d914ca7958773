// SSHTunnelLaunchError: the message shown as the tunnel's error when its client cannot start.
#include "core/tunnel/SSHTunnelLaunchError.h"

#include <cstring>

namespace vornterm {

std::string SSHTunnelLaunchError::description() const {
    // strerror_r (GNU form) is safe on any thread, unlike strerror.
    char buffer[256] = {};
    const char* text = ::strerror_r(m_errorNumber, buffer, sizeof buffer);
    return "Could not start " + m_executablePath + ": " + text + ".";
}

} // namespace vornterm

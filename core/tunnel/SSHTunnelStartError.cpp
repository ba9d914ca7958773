// SSHTunnelStartError: the description of the held error.
#include "core/tunnel/SSHTunnelStartError.h"

namespace vornterm {

std::string SSHTunnelStartError::description() const {
    return std::visit([](const auto& error) { return error.description(); }, m_error);
}

} // namespace vornterm

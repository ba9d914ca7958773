// Why a tunnel did not start: a validation or conflict error, or the client's launch error.
#pragma once

#include "core/ssh/SSHValidationError.h"
#include "core/tunnel/SSHTunnelLaunchError.h"

#include <string>
#include <variant>

namespace vornterm {

class SSHTunnelStartError {
public:
    SSHTunnelStartError(SSHValidationError error)
        : m_error(std::move(error)) {}
    SSHTunnelStartError(SSHTunnelLaunchError error)
        : m_error(std::move(error)) {}

    bool isValidationError() const { return m_error.index() == 0; }
    bool isLaunchError() const { return m_error.index() == 1; }
    // Only when isValidationError(); otherwise std::bad_variant_access.
    const SSHValidationError& validationError() const { return std::get<0>(m_error); }
    // Only when isLaunchError(); otherwise std::bad_variant_access.
    const SSHTunnelLaunchError& launchError() const { return std::get<1>(m_error); }

    // The description of whichever error it holds.
    std::string description() const;

    friend bool operator==(const SSHTunnelStartError&, const SSHTunnelStartError&) = default;

private:
    std::variant<SSHValidationError, SSHTunnelLaunchError> m_error;
};

} // namespace vornterm

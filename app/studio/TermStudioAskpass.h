// The studio's askpass broker: stored secrets from the keyring, answers in the log, and the
// environment hook that gives tunnel clients their grants.
#pragma once

#include "core/askpass/SSHAskpassBroker.h"
#include "core/tunnel/SSHTunnelSupervisor.h"
#include "kit/log/VornAppLogger.h"

#include <memory>
#include <string>

namespace vornterm {

// Answers from the host's keyring item; each answer is logged as "The keyring answered a
// password prompt for host X" (or "key passphrase"), never with the secret. Nothing, and an
// error in the log, when the broker cannot start: ssh then simply asks the user.
std::shared_ptr<SSHAskpassBroker>
makeKeyringAskpassBroker(const std::shared_ptr<vornkit::VornAppLogger>& logger,
                         std::string helperPath = {});

// Gives each tunnel client of a host that logs in with its secret a grant of the broker.
SSHTunnelSupervisor::ClientEnvironment
tunnelAskpassEnvironment(std::weak_ptr<SSHAskpassBroker> broker);

} // namespace vornterm

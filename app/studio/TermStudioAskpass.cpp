// Wiring of the askpass broker to the keyring and the log.
#include "app/studio/TermStudioAskpass.h"

#include "core/library/TermVaultStore.h"
#include "kit/keyring/VornKeychainStore.h"

namespace vornterm {

std::shared_ptr<SSHAskpassBroker>
makeKeyringAskpassBroker(const std::shared_ptr<vornkit::VornAppLogger>& logger,
                         std::string helperPath) {
    SSHAskpassBroker::Options options;
    options.helperPath = std::move(helperPath);
    // The keyring item is found under TermVaultStore's fixed service and the account derived from
    // the host id.
    options.lookup = [](const TermUUID& hostID) {
        return vornkit::VornKeychainStore::load(TermVaultStore::keychainService,
                                                TermVaultStore::keychainAccount(hostID));
    };
    // The logger's shared pointer is copied into the callback, keeping the logger alive for as
    // long as the broker holds the callback. Only the host name and the prompt kind reach the log.
    options.onAnswer = [logger](const std::string& hostName, SSHAskpassPromptKind kind) {
        logger->info(
            std::string("The keyring answered a ") +
                (kind == SSHAskpassPromptKind::keyPassphrase ? "key passphrase" : "password") +
                " prompt for host " + hostName,
            "ssh");
    };
    std::string error;
    // create reports failure through the error string. On failure the null broker is still
    // returned, after the error is logged.
    std::shared_ptr<SSHAskpassBroker> broker = SSHAskpassBroker::create(std::move(options), &error);
    if (!broker) {
        logger->error("Stored secrets cannot answer ssh prompts: " + error, "ssh");
    }
    return broker;
}

SSHTunnelSupervisor::ClientEnvironment
tunnelAskpassEnvironment(std::weak_ptr<SSHAskpassBroker> broker) {
    // Captures a weak pointer so the hook does not keep the broker alive. Once the broker is gone,
    // the hook returns null and leaves the environment untouched; otherwise it hands back whatever
    // issue returns as an opaque handle.
    return [weakBroker = std::move(broker)](
               const SSHHostProfile& profile,
               std::map<std::string, std::string>& environment) -> std::shared_ptr<void> {
        if (const auto strong = weakBroker.lock()) {
            return strong->issue(profile, environment);
        }
        return nullptr;
    };
}

} // namespace vornterm

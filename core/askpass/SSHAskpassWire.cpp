// Socket transfers shared by the askpass helper and the broker.
#include "core/askpass/SSHAskpassWire.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace vornterm::SSHAskpassWire {

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. On any
// error or a zero count it stops silently, so the caller cannot tell a partial send.
void sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

std::string receiveUpTo(int socket, std::size_t limit) {
    std::string received;
    char buffer[4096];
    // The check runs before each read, so one more read can add up to 4096 bytes past `limit`.
    // Callers must test the size themselves, as the helper does with kSecretLimit + 1.
    while (received.size() <= limit) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ::explicit_bzero(buffer, sizeof buffer);
    return received;
}

} // namespace vornterm::SSHAskpassWire

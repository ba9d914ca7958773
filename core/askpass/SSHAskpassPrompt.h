// What an ssh prompt asks for, and so whether a stored secret may answer it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornterm {

enum class SSHAskpassPromptKind {
    password,      // "user@host's password: " or a bare "Password: "
    keyPassphrase, // "Enter passphrase for key '/path': "
    confirmation,  // a yes/no question, such as an unknown host key
    other,         // one-time codes, PINs, security-key touches, new passwords, anything else
};

namespace SSHAskpassPrompt {

SSHAskpassPromptKind classify(std::string_view prompt);

// Only a login password or a key passphrase is ever answered from the keyring.
bool isAnswerable(SSHAskpassPromptKind kind);

// A one-line, printable summary of a prompt of any length or encoding, for error messages: its
// first and last non-empty lines, control bytes dropped, at most `limit` bytes.
std::string summary(std::string_view prompt, std::size_t limit = 200);

} // namespace SSHAskpassPrompt
} // namespace vornterm

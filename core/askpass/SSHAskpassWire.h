// What the askpass helper and the broker in VornTerm say to each other, and the environment
// variables that lead the helper to the broker.
//
// The helper sends one request and closes its sending side:
//     "VORNTERM-ASKPASS 1\n" TOKEN "\n" HOST-ID "\n" PROMPT
// The broker replies with one byte, kAnswer followed by the secret or kDecline alone, and closes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornterm::SSHAskpassWire {

inline constexpr std::string_view kSocketVariable = "VORNTERM_ASKPASS_SOCKET";
inline constexpr std::string_view kTokenVariable = "VORNTERM_ASKPASS_TOKEN";
inline constexpr std::string_view kHostVariable = "VORNTERM_ASKPASS_HOST";

inline constexpr std::string_view kRequestHeader = "VORNTERM-ASKPASS 1\n";
inline constexpr char kAnswer = 'S';
inline constexpr char kDecline = 'D';

// The line the helper writes to standard error for a prompt it could not put to anyone, before
// the prompt's summary. A tunnel's error names the prompt through it.
inline constexpr std::string_view kUnansweredPrefix = "vornterm-askpass: no one could answer: ";

// The helper sends at most this much of a prompt; the broker reads no more than a request of
// this prompt size plus the header, token and host id.
inline constexpr std::size_t kPromptLimit = 4096;
inline constexpr std::size_t kRequestLimit = kPromptLimit + 512;
// A reply carries at most this much secret.
inline constexpr std::size_t kSecretLimit = 64 * 1024;

// Sends everything it can on a socket; a peer that closed early raises no SIGPIPE.
void sendAll(int socket, std::string_view bytes);
// Reads until the peer stops sending, an error or timeout, or more than `limit` bytes arrived
// (so a result longer than `limit` means the peer sent too much). The read buffer is wiped.
std::string receiveUpTo(int socket, std::size_t limit);

} // namespace vornterm::SSHAskpassWire

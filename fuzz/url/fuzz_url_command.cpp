// Fuzzes "vornterm:" URLs as any web page can hand them over: whatever parse returns must obey
// the command's invariants, so the studio can act on it without further checks.
#include "core/library/TermURLCommand.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string_view>

using vornterm::SSHCommandBuilder;
using vornterm::TermURLCommand;
using vornterm::fuzz::require;

namespace {

// True when trimming leaves the text unchanged, so each field is shown to already have its
// surrounding characters stripped by parse.
bool isTrimmed(const std::string& text) {
    return text == vornterm::detail::trimmed(text);
}

} // namespace

// The fuzzer's bytes are taken verbatim as the URL, with no terminator, so embedded NUL bytes
// reach parse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const auto command = TermURLCommand::parse(url);
    // Rejected inputs need no checks; only a command that parse accepts must meet the invariants
    // below.
    if (!command) {
        return 0;
    }
    // Parsing the same text twice must give equal commands, which catches state carried between
    // calls.
    require(command == TermURLCommand::parse(url), "parsing is not deterministic");
    if (const auto* ssh = std::get_if<TermURLCommand::SSH>(&command->value)) {
        require(!ssh->host.empty() && SSHCommandBuilder::isSafeHostToken(ssh->host),
                "unsafe host: " + ssh->host);
        require(vornterm::detail::isValidUTF8(ssh->host) && isTrimmed(ssh->host),
                "host not trimmed UTF-8");
        if (ssh->user) {
            require(!ssh->user->empty() && SSHCommandBuilder::isSafeUserToken(*ssh->user),
                    "unsafe user: " + *ssh->user);
            require(vornterm::detail::isValidUTF8(*ssh->user) && isTrimmed(*ssh->user),
                    "user not trimmed UTF-8");
        }
        if (ssh->port) {
            // Port 0 is outside the accepted range even if the text spells it as a number.
            require(*ssh->port >= 1 && *ssh->port <= 65535, "port out of range");
        }
    } else if (const auto* tunnel = std::get_if<TermURLCommand::Tunnel>(&command->value)) {
        require(!tunnel->id.empty() && vornterm::detail::isValidUTF8(tunnel->id) &&
                    isTrimmed(tunnel->id),
                "tunnel id empty, untrimmed or not UTF-8");
        // A NUL byte is valid UTF-8, so the check above cannot catch it and this one is separate.
        require(tunnel->id.find('\0') == std::string::npos, "NUL in a tunnel id");
    }
    return 0;
}

// Token rules, profile validation and the ssh argument vectors.
#include "core/ssh/SSHCommandBuilder.h"

#include "core/ssh/SSHText.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace vornterm {

namespace {

// Every quick-connect profile gets this keep-alive, so ad-hoc sessions always carry ServerAlive
// options.
constexpr std::int64_t kQuickConnectKeepAlive = 30;
// Tunnel vectors use this when the profile's keep-alive is 0, which in interactive vectors means
// no ServerAlive options at all. Any value from 1 up is used as it stands.
constexpr std::int64_t kTunnelDefaultKeepAlive = 30;

// 0x00–0x20 covers every C0 control plus the space; 0x7F is DEL.
bool isControlOrSpace(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

// Every byte of the text checked against a set of rejected ASCII characters. Bytes of multi-byte
// UTF-8 sequences are all >= 0x80 and never match, so non-ASCII characters pass.
bool containsAny(std::string_view text, std::string_view rejected, bool rejectSpaceAndControls) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (rejectSpaceAndControls && isControlOrSpace(c)) {
            return true;
        }
        if (rejected.find(ch) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isSafeToken(std::string_view text, std::string_view rejected) {
    // The token is trimmed before the checks, so surrounding white space is tolerated but a space
    // inside it still fails. A leading '-' is refused so ssh cannot read the token as an option.
    const std::string token = detail::trimmed(text);
    if (token.empty() || token.front() == '-') {
        return false;
    }
    return !containsAny(token, rejected, true);
}

std::optional<std::string> homeOfUser(const char* name) {
    // sysconf can return -1 when it has no fixed limit. The fallback then only seeds the buffer,
    // which grows below on demand.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0) {
        bufferSize = 16384;
    }
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize));
    // There are at most six lookups, and the buffer doubles after each ERANGE: starting at 16384
    // bytes the sizes run 16384, 32768 … 524288. A sixth ERANGE leaves the loop and gives nullopt.
    for (int attempt = 0; attempt < 6; ++attempt) {
        passwd entry{};
        passwd* result = nullptr;
        // A null name selects the entry for the real user id. The _r calls write their strings
        // into buffer, so pw_dir points into it and is copied into a std::string before the buffer
        // goes away.
        const int status =
            name == nullptr
                ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result)
                : ::getpwnam_r(name, &entry, buffer.data(), buffer.size(), &result);
        if (status == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A lookup error, no matching entry and an empty home directory all count as no home.
        // currentUserHomeDirectory then falls back to other sources, and expandTildePath leaves
        // the path unchanged.
        if (status != 0 || result == nullptr || result->pw_dir == nullptr ||
            result->pw_dir[0] == '\0') {
            return std::nullopt;
        }
        return std::string(result->pw_dir);
    }
    return std::nullopt;
}

std::vector<std::string> identityAndJumpArguments(const SSHHostProfile& profile) {
    // The port is always emitted, even when it is 22. Both callers run validate first, so it lies
    // within 1–65535.
    std::vector<std::string> arguments{"-p", std::to_string(profile.port)};
    const std::string identity = detail::trimmed(profile.identityFilePath);
    if (!identity.empty()) {
        arguments.emplace_back("-i");
        // ssh receives this as a separate argument with no shell to resolve '~', so the expansion
        // happens here.
        arguments.push_back(SSHCommandBuilder::expandTildePath(identity));
    }
    const std::string jump = detail::trimmed(profile.proxyJump);
    if (!jump.empty()) {
        arguments.emplace_back("-J");
        // The hop list is passed unchanged; isSafeProxyJump has already checked each
        // comma-separated hop.
        arguments.push_back(jump);
    }
    return arguments;
}

} // namespace

// Both lists hold the shell metacharacters that OpenSSH's own command-line check refuses in host
// and user names (&|<>(){}): they would reach %h and %r expansions of ProxyCommand, LocalCommand
// and Match exec.
bool SSHCommandBuilder::isSafeHostToken(std::string_view text) {
    // Both lists refuse '@' because destinationToken joins user and host as user@host. Only hosts
    // also refuse '$' and ','.
    static constexpr std::string_view kRejected = "\"$'/;@\\`&|<>(){},";
    return isSafeToken(text, kRejected);
}

bool SSHCommandBuilder::isSafeUserToken(std::string_view text) {
    static constexpr std::string_view kRejected = "\"'/;@\\`&|<>(){}";
    return isSafeToken(text, kRejected);
}

bool SSHCommandBuilder::isSafeProxyJump(std::string_view text) {
    // "#" would end the option value inside ssh and silently drop the rest of the hop.
    static constexpr std::string_view kRejected = "\"$';`&|<>(){}\\#";
    // The whole list is trimmed and then split at every comma. A leading, trailing or doubled
    // comma makes an empty hop and fails, so 'a,,b' stops at the second hop.
    const std::string list = detail::trimmed(text);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string_view hop = std::string_view(list).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        // Each hop gets the same space and control test as a host, but '@', '/' and ':' stay
        // allowed so a hop can be written user@host:port.
        if (hop.empty() || hop.front() == '-' || containsAny(hop, kRejected, true)) {
            return false;
        }
        // "user@-oOption" would hand the jump's own ssh a host (or user) that reads as an option.
        if (hop.find("@-") != std::string_view::npos) {
            return false;
        }
        // Reaching the last hop, with no comma after it, means every hop has passed.
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

bool SSHCommandBuilder::isSafeIdentityPath(std::string_view text) {
    const std::string path = detail::trimmed(text);
    // Only a leading '-' and control bytes are refused. Unlike host and user tokens, spaces pass,
    // because the path goes to ssh as its own argument.
    if (path.empty() || path.front() == '-') {
        return false;
    }
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // The test is c < 0x20, not <=, so the space character (0x20) is accepted here.
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<SSHValidationError> SSHCommandBuilder::validate(const SSHHostProfile& profile) {
    // Emptiness is checked before the token rule, so a blank hostname reports emptyHostname rather
    // than invalidHostname.
    if (detail::trimmed(profile.hostname).empty()) {
        return SSHValidationError::emptyHostname();
    }
    if (!isSafeHostToken(profile.hostname)) {
        return SSHValidationError::invalidHostname(profile.hostname);
    }
    if (profile.port < 1 || profile.port > 65535) {
        return SSHValidationError::invalidPort(profile.port);
    }
    // Username, identity path and ProxyJump are optional. A blank value skips its rule and is left
    // out of the built vector.
    if (!detail::trimmed(profile.username).empty() && !isSafeUserToken(profile.username)) {
        return SSHValidationError::invalidUsername(profile.username);
    }
    if (!detail::trimmed(profile.identityFilePath).empty() &&
        !isSafeIdentityPath(profile.identityFilePath)) {
        return SSHValidationError::invalidIdentityPath(profile.identityFilePath);
    }
    if (!detail::trimmed(profile.proxyJump).empty() && !isSafeProxyJump(profile.proxyJump)) {
        return SSHValidationError::invalidProxyJump(profile.proxyJump);
    }
    // 0 is allowed. It means no ServerAlive options in interactive vectors; tunnels replace it
    // with 30.
    if (profile.keepAliveIntervalSec < 0 || profile.keepAliveIntervalSec > 3600) {
        return SSHValidationError::invalidKeepAlive(profile.keepAliveIntervalSec);
    }
    return std::nullopt;
}

std::string SSHCommandBuilder::destinationToken(const SSHHostProfile& profile) {
    const std::string user = detail::trimmed(profile.username);
    const std::string host = detail::trimmed(profile.hostname);
    return user.empty() ? host : user + "@" + host;
}

SSHResult<std::vector<std::string>>
SSHCommandBuilder::buildInteractiveArguments(const SSHHostProfile& profile) {
    // Building only starts after validation, so a returned vector holds only tokens that passed
    // the rules. Otherwise the first validation error is returned.
    if (auto error = validate(profile)) {
        return *error;
    }
    auto arguments = identityAndJumpArguments(profile);
    if (profile.forwardAgent) {
        arguments.emplace_back("-A");
    }
    // With port 2222, no key or jump and keep-alive 15, the vector is -p 2222 -o
    // ServerAliveInterval=15 -o ServerAliveCountMax=3 -- DEST.
    if (profile.keepAliveIntervalSec > 0) {
        arguments.insert(arguments.end(),
                         {"-o",
                          "ServerAliveInterval=" + std::to_string(profile.keepAliveIntervalSec),
                          "-o", "ServerAliveCountMax=3"});
    }
    // '--' ends ssh's option parsing, so the token after it is taken as the destination whatever
    // it begins with.
    arguments.emplace_back("--");
    arguments.push_back(destinationToken(profile));
    return arguments;
}

SSHHostProfile SSHCommandBuilder::quickConnectProfile(std::string_view host,
                                                      const std::optional<std::string>& user,
                                                      std::optional<std::int64_t> port) {
    // The host serves as both name and hostname; the user defaults to empty and the port to 22.
    // Nothing is range-checked here: validate, called from buildInteractiveArguments, reports a
    // bad port or host.
    return SSHHostProfile(TermUUID::generate(), std::string(host), std::string(host),
                          port.value_or(22), user.value_or(std::string()), {}, {}, "General", {},
                          false, kQuickConnectKeepAlive, SSHHostColorTag::indigo, {}, false);
}

SSHResult<std::vector<std::string>>
SSHCommandBuilder::buildQuickSSHArguments(std::string_view host,
                                          const std::optional<std::string>& user,
                                          std::optional<std::int64_t> port) {
    return buildInteractiveArguments(quickConnectProfile(host, user, port));
}

SSHResult<std::vector<std::string>>
SSHCommandBuilder::buildTunnelArguments(const SSHTunnelRule& rule, const SSHHostProfile& profile) {
    if (auto error = validate(profile)) {
        return *error;
    }
    // Profile errors are reported before rule errors. A rule that cannot build its forward flag
    // returns its own error unchanged.
    auto forward = rule.forwardFlagArguments();
    if (!forward) {
        return forward.error();
    }
    // Any keep-alive of 1 or more is kept and 0 becomes kTunnelDefaultKeepAlive, so a tunnel
    // vector always carries ServerAlive options.
    const std::int64_t keepAlive =
        profile.keepAliveIntervalSec >= 1 ? profile.keepAliveIntervalSec : kTunnelDefaultKeepAlive;
    // -N runs no remote command and -T requests no terminal. ExitOnForwardFailure makes ssh quit
    // when a forward cannot be set up, and BatchMode stops it from prompting.
    std::vector<std::string> arguments{"-N", "-T",
                                       "-o", "ExitOnForwardFailure=yes",
                                       "-o", "BatchMode=yes",
                                       "-o", "ServerAliveInterval=" + std::to_string(keepAlive),
                                       "-o", "ServerAliveCountMax=3"};
    // Forward flags come before -p, -i and -J, and every option still precedes '--'.
    arguments.insert(arguments.end(), forward.value().begin(), forward.value().end());
    const auto connection = identityAndJumpArguments(profile);
    arguments.insert(arguments.end(), connection.begin(), connection.end());
    arguments.emplace_back("--");
    arguments.push_back(destinationToken(profile));
    return arguments;
}

SSHResult<PTYLaunchSpec> SSHCommandBuilder::ssh(const SSHHostProfile& profile, std::int64_t rows,
                                                std::int64_t cols) {
    auto arguments = buildInteractiveArguments(profile);
    if (!arguments) {
        return arguments.error();
    }
    // argv[0] is not in the vector; the executable path is passed separately. The launch gets no
    // extra environment, the user's home as working directory, and the caller's rows and cols.
    return PTYLaunchSpec(std::string(sshExecutablePath), std::move(arguments).value(), {},
                         currentUserHomeDirectory(), rows, cols);
}

SSHResult<PTYLaunchSpec> SSHCommandBuilder::quickSSH(std::string_view host,
                                                     const std::optional<std::string>& user,
                                                     std::optional<std::int64_t> port,
                                                     std::int64_t rows, std::int64_t cols) {
    auto arguments = buildQuickSSHArguments(host, user, port);
    if (!arguments) {
        return arguments.error();
    }
    return PTYLaunchSpec(std::string(sshExecutablePath), std::move(arguments).value(), {},
                         currentUserHomeDirectory(), rows, cols);
}

std::string SSHCommandBuilder::expandTildePath(std::string_view path) {
    // Only a leading '~' is expanded. A path such as 'a/~' comes back as it was given.
    if (path.empty() || path.front() != '~') {
        return std::string(path);
    }
    // '~bob/keys/id' gives userName 'bob' and rest '/keys/id'. '~/x' gives an empty userName, and
    // '~' alone gives an empty userName and an empty rest.
    const std::size_t slash = path.find('/');
    const std::string userName(
        path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    // An empty name means the current user, whose lookup always yields some directory. A named
    // user may be unknown, and then the path is returned unchanged.
    std::optional<std::string> home = userName.empty()
                                          ? std::optional<std::string>(currentUserHomeDirectory())
                                          : homeOfUser(userName.c_str());
    if (!home) {
        return std::string(path);
    }
    // Avoid "//" when the home directory is "/" or ends in a slash.
    while (!rest.empty() && home->size() > 1 && home->back() == '/') {
        home->pop_back();
    }
    // Home '/' with rest '/id' gives '/id' rather than '//id'.
    if (!rest.empty() && *home == "/") {
        return std::string(rest);
    }
    return *home + std::string(rest);
}

std::string SSHCommandBuilder::currentUserHomeDirectory() {
    // The password database takes precedence over $HOME, and '/' is the last resort, so the result
    // is never empty.
    if (auto home = homeOfUser(nullptr)) {
        return *home;
    }
    if (const char* environmentHome = std::getenv("HOME");
        environmentHome != nullptr && environmentHome[0] != '\0') {
        return environmentHome;
    }
    return "/";
}

} // namespace vornterm

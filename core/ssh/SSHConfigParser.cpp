// ssh_config import (lines, Host blocks, wildcard defaults, aliases) and export.
#include "core/ssh/SSHConfigParser.h"

#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

namespace vornterm {

namespace {

// Every imported profile is put in this group and carries this single tag.
constexpr std::string_view kImportGroup = "SSH Config";
constexpr std::string_view kImportTag = "ssh-config";
// These are used only when neither the host's own block nor any 'Host *' block gives a value.
constexpr std::int64_t kDefaultPort = 22;
constexpr std::int64_t kDefaultServerAliveInterval = 30;

// A field stays empty until a line of the block supplies a usable value, and an empty field later
// falls back to the wildcard defaults. Port, ForwardAgent and ServerAliveInterval stay empty on a
// value that does not parse, so a later line in the same block can still set them.
struct ConfigBlock {
    std::vector<std::string> patterns;
    std::optional<std::string> hostName;
    std::optional<std::string> user;
    std::optional<std::int64_t> port;
    std::optional<std::string> identityFile;
    std::optional<std::string> proxyJump;
    std::optional<bool> forwardAgent;
    std::optional<std::int64_t> serverAliveInterval;
};

// Only A–Z are changed. Bytes of multi-byte UTF-8 sequences pass through untouched, so non-ASCII
// text cannot disturb keyword matching.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

// The first "#" outside double quotes ends the line; the quotes before it stay.
std::string_view stripInlineComment(std::string_view line) {
    // 'IdentityFile "~/a#b" # work' keeps 'IdentityFile "~/a#b" '. An unmatched quote protects
    // every '#' after it.
    bool insideQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            insideQuotes = !insideQuotes;
        } else if (line[i] == '#' && !insideQuotes) {
            return line.substr(0, i);
        }
    }
    return line;
}

struct KeywordAndValue {
    std::string keyword;
    std::string value;
};

// "Port 22", "Port=22", "Port = 22" and "Port\t22" all give ("Port", "22").
std::optional<KeywordAndValue> splitKeywordAndValue(std::string_view line) {
    // The keyword ends at the first space, tab or '='. A line that starts with '=' would have an
    // empty keyword and is dropped.
    const std::size_t separator = line.find_first_of(" \t=");
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    // The whole run of separators is skipped, so 'Port == 22' gives '22'. A keyword with no value
    // returns nothing, and readBlocks skips that line.
    std::size_t valueStart = line.find_first_not_of(" \t=", separator);
    if (valueStart == std::string_view::npos) {
        return std::nullopt;
    }
    std::string value = detail::trimmedSpacesAndTabs(line.substr(valueStart));
    if (value.empty()) {
        return std::nullopt;
    }
    return KeywordAndValue{std::string(line.substr(0, separator)), std::move(value)};
}

// Spaces and tabs separate patterns outside double quotes; the quotes themselves are dropped.
std::vector<std::string> tokenizePatterns(std::string_view value) {
    // 'Host "my box" web' gives 'my box' and 'web'. Runs of separators never produce empty tokens,
    // which lets isAlias read front() safely.
    std::vector<std::string> tokens;
    std::string current;
    bool insideQuotes = false;
    for (const char c : value) {
        if (c == '"') {
            insideQuotes = !insideQuotes;
        } else if ((c == ' ' || c == '\t') && !insideQuotes) {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

std::optional<bool> parseBoolean(std::string_view value) {
    const std::string lower = asciiLowercased(value);
    // Matching ignores case, so 'Yes' and 'ON' count. Any other word leaves the field unset.
    if (lower == "yes" || lower == "true" || lower == "on" || lower == "1") {
        return true;
    }
    if (lower == "no" || lower == "false" || lower == "off" || lower == "0") {
        return false;
    }
    return std::nullopt;
}

// A whole decimal integer with an optional sign, within [minimum, maximum].
std::optional<std::int64_t> parseInteger(std::string_view value, std::int64_t minimum,
                                         std::int64_t maximum) {
    std::string_view digits = value;
    bool negative = false;
    // The sign is removed by hand because from_chars does not accept a leading '+'. A second sign,
    // as in '+-5', is rejected by the next check.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Trailing text such as '22x', or a magnitude too large for int64, fails here before the range
    // check.
    if (status != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // '+22' in the range 1–65535 gives 22. '0' gives nothing for a port but is accepted for
    // ServerAliveInterval, whose range is 0–3600.
    const std::int64_t number = negative ? -magnitude : magnitude;
    if (number < minimum || number > maximum) {
        return std::nullopt;
    }
    return number;
}

std::string unquoted(std::string_view value) {
    // Only one pair of outer quotes is removed. A lone '"' has size 1 and is kept as it is.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

void applyKeyword(ConfigBlock& block, const std::string& keyword, std::string_view rawValue) {
    std::string value = unquoted(rawValue);
    if (value.empty()) {
        return; // `Key ""` says nothing; the field stays open for a later line or a default
    }
    // Each field keeps the first value seen in its block. Unknown keywords fall through every
    // branch and are ignored.
    if (keyword == "hostname") {
        if (!block.hostName) {
            block.hostName = std::move(value);
        }
    } else if (keyword == "user") {
        if (!block.user) {
            block.user = std::move(value);
        }
    } else if (keyword == "port") {
        if (!block.port) {
            block.port = parseInteger(value, 1, 65535);
        }
    } else if (keyword == "identityfile") {
        if (!block.identityFile) {
            block.identityFile = std::move(value);
        }
    } else if (keyword == "proxyjump") {
        if (!block.proxyJump && asciiLowercased(value) != "none") {
            block.proxyJump = std::move(value);
        }
    } else if (keyword == "forwardagent") {
        if (!block.forwardAgent) {
            block.forwardAgent = parseBoolean(value);
        }
    } else if (keyword == "serveraliveinterval") {
        if (!block.serverAliveInterval) {
            block.serverAliveInterval = parseInteger(value, 0, 3600);
        }
    }
}

std::vector<ConfigBlock> readBlocks(std::string_view text) {
    std::vector<ConfigBlock> blocks;
    // A plain block plus a flag rather than an optional block: GCC 12 misreports the latter.
    ConfigBlock current;
    bool hasCurrent = false;
    // This moves the open block into the list and resets it. It runs at each Host or Match line
    // and once after the last line, so the final block is not lost.
    const auto closeCurrent = [&] {
        if (hasCurrent) {
            blocks.push_back(std::move(current));
            current = ConfigBlock{};
            hasCurrent = false;
        }
    };
    for (const auto& rawLine : detail::splitLines(text)) {
        // Comments are stripped first, so a '#' line or a trailing comment never reaches the
        // keyword split.
        const std::string line = detail::trimmed(stripInlineComment(rawLine));
        if (line.empty()) {
            continue;
        }
        auto parts = splitKeywordAndValue(line);
        if (!parts) {
            continue;
        }
        // Keywords are matched without regard to case; values keep their case.
        const std::string keyword = asciiLowercased(parts->keyword);
        if (keyword == "host") {
            closeCurrent();
            hasCurrent = true;
            current.patterns = tokenizePatterns(parts->value);
        } else if (keyword == "match") {
            // Match blocks are not interpreted. The open block is closed and no new one is opened,
            // so settings under a Match are dropped until the next Host line.
            closeCurrent();
        } else if (hasCurrent) {
            applyKeyword(current, keyword, parts->value);
        }
    }
    closeCurrent();
    return blocks;
}

// These are fallback values for fields a host block leaves empty. They start at port 22 and
// keep-alive 30, and are empty or false otherwise.
struct WildcardDefaults {
    std::string user;
    std::int64_t port = kDefaultPort;
    std::string identityFile;
    std::string proxyJump;
    bool forwardAgent = false;
    std::int64_t serverAliveInterval = kDefaultServerAliveInterval;
};

// Blocks with a pattern that is exactly "*" give defaults, the first value of each field winning,
// wherever such a block stands in the file. HostName is never taken from them.
WildcardDefaults wildcardDefaults(const std::vector<ConfigBlock>& blocks) {
    std::optional<std::string> user;
    std::optional<std::int64_t> port;
    std::optional<std::string> identityFile;
    std::optional<std::string> proxyJump;
    std::optional<bool> forwardAgent;
    std::optional<std::int64_t> serverAliveInterval;
    for (const auto& block : blocks) {
        // A block counts when any of its tokens is exactly '*'. 'Host web *' qualifies, but 'Host
        // *.corp' does not.
        if (std::find(block.patterns.begin(), block.patterns.end(), "*") == block.patterns.end()) {
            continue;
        }
        if (!user && block.user) {
            user = block.user;
        }
        if (!port && block.port) {
            port = block.port;
        }
        if (!identityFile && block.identityFile) {
            identityFile = block.identityFile;
        }
        if (!proxyJump && block.proxyJump) {
            proxyJump = block.proxyJump;
        }
        if (!forwardAgent && block.forwardAgent) {
            forwardAgent = block.forwardAgent;
        }
        if (!serverAliveInterval && block.serverAliveInterval) {
            serverAliveInterval = block.serverAliveInterval;
        }
    }
    // 'Host *' blocks giving Port 2200 and later Port 2300 yield 2200. With no such blocks, the
    // port stays 22.
    WildcardDefaults defaults;
    defaults.user = user.value_or(defaults.user);
    defaults.port = port.value_or(defaults.port);
    defaults.identityFile = identityFile.value_or(defaults.identityFile);
    defaults.proxyJump = proxyJump.value_or(defaults.proxyJump);
    defaults.forwardAgent = forwardAgent.value_or(defaults.forwardAgent);
    defaults.serverAliveInterval = serverAliveInterval.value_or(defaults.serverAliveInterval);
    return defaults;
}

bool isAlias(const std::string& pattern) {
    // Tokens containing '*' or '?', or starting with '!', are patterns rather than concrete hosts
    // and yield no profile. Tokens are never empty, so front() is valid.
    return pattern.find_first_of("*?") == std::string::npos && pattern.front() != '!';
}

// Trimmed, with white space, "*", "?" and "#" turned into "-", and outer dashes removed.
std::string sanitizeAlias(std::string_view text) {
    const std::string source = detail::trimmed(text);
    std::string alias;
    for (std::size_t offset = 0; offset < source.size();) {
        const std::size_t start = offset;
        // Stepping by scalar copies each multi-byte character whole and lets non-ASCII white space
        // be replaced too.
        const char32_t scalar = detail::nextScalar(source, offset);
        if (detail::isWhitespaceOrNewline(scalar) || scalar == U'*' || scalar == U'?' ||
            scalar == U'#') {
            alias.push_back('-');
        } else {
            alias.append(source, start, offset - start);
        }
    }
    // ' *web 01* ' trims to '*web 01*', maps to '-web-01-' and ends as 'web-01'. A result made
    // only of dashes becomes empty, and exportConfig then skips the profile.
    const auto first = alias.find_first_not_of('-');
    if (first == std::string::npos) {
        return {};
    }
    return alias.substr(first, alias.find_last_not_of('-') - first + 1);
}

// A line break or other control character inside a value would start a new ssh_config line in
// the exported text (for instance a ProxyCommand), so such values are never written.
bool isSafeConfigValue(std::string_view value) {
    for (std::size_t offset = 0; offset < value.size();) {
        const char32_t scalar = detail::nextScalar(value, offset);
        // Besides the C0 controls and DEL, NEL (U+0085) and the Unicode line and paragraph
        // separators are refused.
        if (scalar < 0x20 || scalar == 0x7F || scalar == 0x85 || scalar == 0x2028 ||
            scalar == 0x2029) {
            return false;
        }
    }
    return true;
}

// ssh expands "%h" (the alias being connected to) and "%%" in HostName, as in the common
// "HostName %h.corp.example"; other tokens are left as written.
std::string expandHostNameTokens(std::string_view hostName, std::string_view alias) {
    std::string expanded;
    for (std::size_t i = 0; i < hostName.size(); ++i) {
        // For alias 'web', 'db-%h.corp' gives 'db-web.corp' and '100%%' gives '100%'. '%p' and a
        // trailing lone '%' are copied unchanged.
        if (hostName[i] == '%' && i + 1 < hostName.size() &&
            (hostName[i + 1] == 'h' || hostName[i + 1] == '%')) {
            if (hostName[i + 1] == 'h') {
                expanded += alias;
            } else {
                expanded += '%';
            }
            ++i;
        } else {
            expanded += hostName[i];
        }
    }
    return expanded;
}

} // namespace

std::vector<SSHHostProfile> SSHConfigParser::parse(std::string_view rawText) {
    // One Latin-1 byte (often in a comment) must not cost the whole file: keywords are ASCII.
    const std::string text = detail::replacingInvalidUTF8(rawText);
    const auto blocks = readBlocks(text);
    // Defaults are gathered from all wildcard blocks before any profile is built, so a 'Host *'
    // block at the end of the file still applies to hosts above it.
    const auto defaults = wildcardDefaults(blocks);
    std::vector<SSHHostProfile> profiles;
    std::set<std::string> seenAliases;
    for (const auto& block : blocks) {
        for (const auto& pattern : block.patterns) {
            if (!isAlias(pattern)) {
                continue;
            }
            // Aliases are compared without regard to case, and the first block naming one wins: a
            // 'Host WEB' after 'Host web' adds nothing.
            if (!seenAliases.insert(detail::lowercased(pattern)).second) {
                continue;
            }
            // Without HostName the alias itself is the address. With it, %h expands per alias, so
            // 'Host a b' with 'HostName %h.lan' yields a.lan and b.lan.
            const std::string hostName =
                block.hostName ? expandHostNameTokens(*block.hostName, pattern) : pattern;
            // An address that fails the builder's host rule is skipped, so every imported hostname
            // passes isSafeHostToken.
            if (!SSHCommandBuilder::isSafeHostToken(hostName)) {
                continue;
            }
            // Each field prefers the block's own value over the wildcard default. The alias
            // becomes the profile name and the expanded address its hostname.
            profiles.emplace_back(
                TermUUID::generate(), pattern, hostName, block.port.value_or(defaults.port),
                block.user.value_or(defaults.user),
                block.identityFile.value_or(defaults.identityFile),
                block.proxyJump.value_or(defaults.proxyJump), std::string(kImportGroup),
                std::vector<std::string>{std::string(kImportTag)},
                block.forwardAgent.value_or(defaults.forwardAgent),
                block.serverAliveInterval.value_or(defaults.serverAliveInterval),
                SSHHostColorTag::indigo, std::string(), false);
        }
    }
    return profiles;
}

std::vector<SSHHostProfile> SSHConfigParser::loadDefaultConfig(const std::string& homeDirectory) {
    std::string path = homeDirectory;
    // A slash is added only when missing, so '/home/a' and '/home/a/' both give
    // '/home/a/.ssh/config'. An empty home gives '/.ssh/config'.
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += ".ssh/config";
    std::ifstream file(path, std::ios::binary);
    // A missing or unopenable file gives an empty list rather than an error.
    if (!file) {
        return {};
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // Binary mode keeps the bytes as they are, and parse deals with invalid UTF-8. Only a hard
    // read failure (bad) discards the contents.
    if (file.bad()) {
        return {};
    }
    return parse(contents.str());
}

std::string SSHConfigParser::exportConfig(const std::vector<SSHHostProfile>& profiles) {
    std::vector<std::string> lines{"# Exported by VornTerm"};
    for (const auto& profile : profiles) {
        // The alias comes from the profile name, or from the hostname when the name is empty.
        // Sanitizing removes white space, '*', '?' and '#', which would otherwise change how the
        // Host line is read on import.
        const std::string alias =
            sanitizeAlias(profile.name.empty() ? profile.hostname : profile.name);
        const std::string host = detail::trimmed(profile.hostname);
        const std::string user = detail::trimmed(profile.username);
        const std::string identity = detail::trimmed(profile.identityFilePath);
        const std::string jump = detail::trimmed(profile.proxyJump);
        // Profiles with no usable alias or address are left out.
        if (alias.empty() || host.empty()) {
            continue;
        }
        // A single unsafe field drops the whole profile, so no partial Host block is ever written.
        if (!isSafeConfigValue(alias) || !isSafeConfigValue(host) || !isSafeConfigValue(user) ||
            !isSafeConfigValue(identity) || !isSafeConfigValue(jump)) {
            continue;
        }
        // An empty entry before each Host line becomes a blank separator line once the entries are
        // joined.
        lines.emplace_back();
        lines.push_back("Host " + alias);
        // Import (ours and ssh's) expands "%" tokens in HostName: a literal "%" is written "%%".
        std::string escapedHost;
        // Hostname '10%net' is written as '10%%net', which expandHostNameTokens turns back into
        // '10%net'.
        for (const char c : host) {
            escapedHost += c == '%' ? "%%" : std::string(1, c);
        }
        lines.push_back("    HostName " + escapedHost);
        if (!user.empty()) {
            lines.push_back("    User " + user);
        }
        // Port 22 and out-of-range ports are not written; on import an absent Port falls back to
        // 22 or a wildcard default.
        if (profile.port >= 1 && profile.port <= 65535 && profile.port != 22) {
            lines.push_back("    Port " + std::to_string(profile.port));
        }
        if (!identity.empty()) {
            // A path containing a space is wrapped in quotes, which unquoted removes again on
            // import.
            lines.push_back("    IdentityFile " + (identity.find(' ') != std::string::npos
                                                       ? "\"" + identity + "\""
                                                       : identity));
        }
        if (!jump.empty()) {
            lines.push_back("    ProxyJump " + jump);
        }
        if (profile.forwardAgent) {
            lines.emplace_back("    ForwardAgent yes");
        }
        // Only intervals within 1–3600 are written.
        if (profile.keepAliveIntervalSec >= 1 && profile.keepAliveIntervalSec <= 3600) {
            lines.push_back("    ServerAliveInterval " +
                            std::to_string(profile.keepAliveIntervalSec));
        }
    }
    // This final empty entry makes the joined text end with a newline.
    lines.emplace_back();
    std::string text;
    // Entries are joined with '\n' between them. With no profiles the result is the header line
    // followed by a newline.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

} // namespace vornterm

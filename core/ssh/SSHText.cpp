// UTF-8 decoding, trimming, line splitting and lower-casing for the SSH records.
#include "core/ssh/SSHText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace vornterm::detail {

// U8_NEXT stops at the end of the text and signals a malformed sequence with a negative scalar,
// which becomes U+FFFD; the offset must be below the text's size on entry.
char32_t nextScalar(std::string_view text, std::size_t& offset) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto position = static_cast<std::int32_t>(offset);
    UChar32 scalar = 0;
    U8_NEXT(bytes, position, length, scalar);
    offset = static_cast<std::size_t>(position);
    return scalar < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(scalar);
}

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Leading scalars.
    while (begin < end) {
        std::size_t next = begin;
        if (!isWhitespaceOrNewline(nextScalar(text, next))) {
            break;
        }
        begin = next;
    }
    // Trailing scalars: walk forward and remember where the last non-white scalar ended.
    std::size_t lastContentEnd = begin;
    for (std::size_t offset = begin; offset < end;) {
        const char32_t scalar = nextScalar(text, offset);
        if (!isWhitespaceOrNewline(scalar)) {
            lastContentEnd = offset;
        }
    }
    return std::string(text.substr(begin, lastContentEnd - begin));
}

// Only ASCII space and tab count; a no-break space or a line break stays.
std::string trimmedSpacesAndTabs(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    // Reached only when a non-blank character exists, so end is at least begin and the length is
    // never negative.
    const auto end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t scalarStart = offset;
        const char32_t scalar = nextScalar(text, offset);
        const bool isBreak = scalar == 0x0A || scalar == 0x0B || scalar == 0x0C || scalar == 0x0D ||
                             scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
        if (!isBreak) {
            continue;
        }
        lines.emplace_back(text.substr(lineStart, scalarStart - lineStart));
        // CR LF counts as one break: the LF is a single byte, so stepping over it is enough.
        // "a\r\nb" gives {"a", "b"}, while "a\n\nb" gives {"a", "", "b"}.
        if (scalar == 0x0D && offset < text.size() && text[offset] == '\n') {
            ++offset;
        }
        lineStart = offset;
    }
    // A break at the very end opens no further line: "a\n" gives {"a"}, and an empty text gives no
    // lines.
    if (lineStart < text.size()) {
        lines.emplace_back(text.substr(lineStart));
    }
    return lines;
}

std::string lowercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale keeps the result independent of language-specific rules, such as Turkish
    // dotted and dotless i.
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// Stops at the first malformed sequence; an empty text counts as valid.
bool isValidUTF8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        auto position = static_cast<std::int32_t>(offset);
        UChar32 scalar = 0;
        U8_NEXT(bytes, position, static_cast<std::int32_t>(text.size()), scalar);
        if (scalar < 0) {
            return false;
        }
        offset = static_cast<std::size_t>(position);
    }
    return true;
}

// nextScalar returns U+FFFD both for malformed bytes and for a properly encoded U+FFFD, so the
// consumed bytes tell the two apart.
bool isMalformed(std::string_view consumed, char32_t scalar) {
    return scalar == 0xFFFD && consumed != "\uFFFD";
}

std::string replacingInvalidUTF8(std::string_view text) {
    // Valid text is returned unchanged, without the per-scalar walk.
    if (isValidUTF8(text)) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size() + 16);
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t scalar = nextScalar(text, offset);
        // Each piece nextScalar consumes becomes one U+FFFD: the bytes E2 82 followed by "A" give
        // U+FFFD and then "A", because the two-byte prefix is read as a single piece.
        if (isMalformed(text.substr(start, offset - start), scalar)) {
            result += "\uFFFD";
        } else {
            result.append(text, start, offset - start);
        }
    }
    return result;
}

// Examples: "::1" becomes "[::1]", while "[::1]" and "db" stay as they are. A lone "[" is too
// short to count as bracketed.
std::string bracketedHost(std::string_view host) {
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed || host.find(':') == std::string_view::npos) {
        return std::string(host);
    }
    return "[" + std::string(host) + "]";
}

// The user is added as given, and the port is appended even when it is 22.
std::string sftpURL(std::string_view user, std::string_view host, long long port) {
    std::string url = "sftp://";
    if (!user.empty()) {
        url += std::string(user) + "@";
    }
    return url + bracketedHost(host) + ":" + std::to_string(port);
}

} // namespace vornterm::detail

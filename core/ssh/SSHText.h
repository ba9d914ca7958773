// UTF-8 helpers for the SSH records: scalar decoding, trimming, line splitting, lower-casing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm::detail {

// Decodes the scalar at `offset` and advances it. A malformed sequence yields U+FFFD and consumes
// its maximal well-formed prefix (at least one byte, never an ASCII byte after the first), so
// ASCII bytes are always seen as themselves.
char32_t nextScalar(std::string_view text, std::size_t& offset);

// Whether the bytes nextScalar just consumed were malformed (it returned U+FFFD for them) rather
// than an encoded U+FFFD.
bool isMalformed(std::string_view consumed, char32_t scalar);

// Tab, U+000A…U+000D, U+0085 and every Unicode separator (Zs, Zl, Zp).
bool isWhitespaceOrNewline(char32_t scalar);

// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// Removes only spaces and tabs at both ends.
std::string trimmedSpacesAndTabs(std::string_view text);

// Splits at LF, CR, CR LF, VT, FF, U+0085, U+2028 and U+2029; empty lines are kept.
std::vector<std::string> splitLines(std::string_view text);

// Unicode default lower-casing (root locale).
std::string lowercased(std::string_view text);

// Whether the text is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// The text with every malformed UTF-8 sequence replaced by U+FFFD, one per piece nextScalar
// reads; ASCII bytes are kept as they are.
std::string replacingInvalidUTF8(std::string_view text);

// A host with ":" (an IPv6 literal) in square brackets, as forward specs and URLs need it; a host
// already in brackets, or without ":", is returned as it is.
std::string bracketedHost(std::string_view host);

// "sftp://user@host:port" with an IPv6 host in brackets; no "user@" when the user is empty.
std::string sftpURL(std::string_view user, std::string_view host, long long port);

} // namespace vornterm::detail

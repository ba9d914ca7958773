// Small UTF-8 helpers for the text kit: scalar counting, prefixes, suffixes and trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornkit::detail {

// White space and line breaks: tab, U+000A…U+000D, U+0085 and every Unicode space separator,
// U+2028 and U+2029.
bool isWhitespaceOrNewline(char32_t scalar);

std::string trimWhitespaceAndNewlines(std::string_view text);

// Number of Unicode scalars (an invalid byte counts as one).
std::size_t scalarCount(std::string_view text);

// Byte length of the first / last `count` scalars, or npos when the text has fewer.
std::size_t prefixBytes(std::string_view text, std::size_t count);
std::size_t suffixBytes(std::string_view text, std::size_t count);

std::string asciiLowercased(std::string_view text);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);

} // namespace vornkit::detail

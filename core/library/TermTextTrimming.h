// Trimming of UTF-8 text at both ends, by the two character classes the library uses.
#pragma once

#include <string>
#include <string_view>

namespace vornterm::detail {

// Removes white space and line breaks: tab, U+000A…U+000D, U+0085 and every Unicode separator (Z*).
std::string trimWhitespaceAndNewlines(std::string_view text);

// Removes line breaks only: U+000A…U+000D, U+0085, U+2028 and U+2029. Spaces and tabs stay.
std::string trimNewlines(std::string_view text);

} // namespace vornterm::detail

// Reading numbers and lists out of the texts the studio's forms hold as typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm::detail {

// A decimal integer with an optional leading "+" or "-" and nothing else (the caller trims).
// Nothing when the text is not one or does not fit in 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// The trimmed text as a port number in 1…65535; nothing otherwise.
std::optional<std::int64_t> parsePortText(std::string_view text);

// Split at every ",", each part trimmed, empty parts dropped.
std::vector<std::string> splitCommaList(std::string_view text);

// Whether `haystack` holds `loweredNeedle` once lower-cased. Plain ASCII haystacks skip the
// Unicode case mapping, which keeps filtering thousands of records per keystroke cheap.
bool containsLowered(std::string_view haystack, std::string_view loweredNeedle);

} // namespace vornterm::detail

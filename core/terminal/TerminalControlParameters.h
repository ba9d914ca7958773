// Reading the parameters of a control sequence from its collected text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornterm::detail {

// A decimal integer with an optional leading sign and nothing else; none when the text is empty,
// holds anything else, or does not fit in 64 bits.
std::optional<std::int64_t> parseDecimal(std::u32string_view text);

// The parameters of a control sequence. No function reads beyond the second one, so only those
// two are kept, with the number of pieces.
struct ControlParameters {
    std::size_t count = 0;
    std::array<std::optional<std::int64_t>, 2> leading;

    std::optional<std::int64_t> operator[](std::size_t index) const {
        return index < leading.size() && index < count ? leading[index] : std::nullopt;
    }
    // count(i): the parameter when present and at least 1, otherwise 1 (capped far beyond any
    // screen size so that arithmetic on it cannot overflow).
    int countAt(std::size_t index) const;
    // position(i): a 1-based parameter turned 0-based; 0 when absent or below 1.
    int positionAt(std::size_t index) const;
};

// Splits at ';' keeping empty pieces; each piece is trimmed of white space and read as a decimal
// integer (absent when it is not one). Empty text gives no parameters.
ControlParameters splitParameters(std::u32string_view text);

} // namespace vornterm::detail

// Reading the parameters of a control sequence from its collected text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vornterm::detail {

// A decimal integer with an optional leading sign and nothing else; none when the text is empty,
// holds anything else, or does not fit in 64 bits.
std::optional<std::int64_t> parseDecimal(std::u32string_view text);

// The parameters of a control sequence. No function reads beyond the second one, so only those
// two are kept, with the number of pieces.
struct ControlParameters {
    static constexpr std::int64_t kCap = 1 << 30; // far beyond any screen, so sums cannot overflow

    std::size_t count = 0;
    std::array<std::int64_t, 2> values{};
    std::array<bool, 2> present{};

    std::optional<std::int64_t> operator[](std::size_t index) const {
        if (index < values.size() && index < count && present[index]) {
            return values[index];
        }
        return std::nullopt;
    }
    // count(i): the parameter when present and at least 1, otherwise 1.
    int countAt(std::size_t index) const {
        if (index < values.size() && index < count && present[index] && values[index] >= 1) {
            return int(values[index] < kCap ? values[index] : kCap);
        }
        return 1;
    }
    // position(i): a 1-based parameter turned 0-based; 0 when absent or below 1.
    int positionAt(std::size_t index) const { return countAt(index) - 1; }
};

// Splits at ';' keeping empty pieces; each piece is trimmed of white space and read as a decimal
// integer (absent when it is not one). Empty text gives no parameters.
ControlParameters splitParameters(std::u32string_view text);

// The same for text of decimal numbers separated by ';', already read as its numbers (an empty
// piece reads as 0): bit k of `empty` is set when number k had no digits.
inline ControlParameters decimalParameters(std::span<const std::uint32_t> numbers,
                                           std::uint32_t empty) {
    ControlParameters params;
    if (numbers.size() == 1 && (empty & 1u) != 0) {
        return params; // empty text
    }
    params.count = numbers.size();
    for (std::size_t i = 0; i < params.values.size() && i < numbers.size(); ++i) {
        params.present[i] = (empty >> i & 1u) == 0;
        params.values[i] = numbers[i];
    }
    return params;
}

} // namespace vornterm::detail

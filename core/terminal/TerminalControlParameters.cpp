// Parameter splitting and the count/position readings of control sequences.
#include "core/terminal/TerminalControlParameters.h"

#include <algorithm>
#include <limits>
#include <unicode/uchar.h>

namespace vornterm::detail {
namespace {

// Space and tab for ASCII; above it, any character ICU classes as a space separator.
bool isWhiteSpace(char32_t c) {
    if (c < 0x80) {
        return c == U' ' || c == U'\t';
    }
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

} // namespace

// The value builds up unsigned. The limit for a negative number is 2^63, so "-9223372036854775808"
// gives INT64_MIN while the same digits without a sign overflow to none. A lone sign gives none.
std::optional<std::int64_t> parseDecimal(std::u32string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == U'+' || text[0] == U'-')) {
        negative = text[0] == U'-';
        i = 1;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const std::uint64_t limit = negative
                                    ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                    : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        const std::uint64_t digit = c - U'0';
        // value * 10 + digit stays within the limit exactly when value is at most (limit - digit)
        // / 10 rounded down, so the check never overflows.
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // 2^63 cannot be negated as an int64, so it maps straight to the minimum.
    if (negative) {
        return value == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                   ? std::numeric_limits<std::int64_t>::min()
                   : -std::int64_t(value);
    }
    return std::int64_t(value);
}

// Every piece is counted, even past the two that are stored. For example, "1;;3" gives count 3,
// present {true, false} and values {1, 0}.
ControlParameters splitParameters(std::u32string_view text) {
    ControlParameters params;
    if (text.empty()) {
        return params;
    }
    std::size_t start = 0;
    while (true) {
        // Plain digits are by far the most common piece: read them in the same pass.
        std::size_t end = start;
        std::int64_t value = 0;
        bool digitsOnly = true;
        for (; end < text.size() && text[end] != U';'; ++end) {
            const char32_t c = text[end];
            // At most 18 digits are summed, so the value stays below 10^18 and fits. A 19th digit
            // or any other character sends the whole piece through trimming and parseDecimal.
            if (c >= U'0' && c <= U'9' && end - start < 18) {
                value = value * 10 + (c - U'0');
            } else {
                digitsOnly = false;
            }
        }
        if (params.count < params.values.size()) {
            std::optional<std::int64_t> parsed;
            // An empty piece also goes to parseDecimal, which returns none, so it is absent.
            if (digitsOnly && end > start) {
                parsed = value;
            } else {
                std::u32string_view piece = text.substr(start, end - start);
                while (!piece.empty() && isWhiteSpace(piece.front())) {
                    piece.remove_prefix(1);
                }
                while (!piece.empty() && isWhiteSpace(piece.back())) {
                    piece.remove_suffix(1);
                }
                parsed = parseDecimal(piece);
            }
            params.present[params.count] = parsed.has_value();
            params.values[params.count] = parsed.value_or(0);
        }
        ++params.count;
        // A trailing ';' still adds an empty last piece: "5;" gives count 2.
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return params;
}

} // namespace vornterm::detail

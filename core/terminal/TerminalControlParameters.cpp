// Parameter splitting and the count/position readings of control sequences.
#include "core/terminal/TerminalControlParameters.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

namespace vornterm::detail {
namespace {

constexpr std::int64_t kCap = 1 << 30;

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) {
        return c == U' ' || c == U'\t';
    }
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

} // namespace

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
    const std::uint64_t limit =
        negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        const std::uint64_t digit = c - U'0';
        if (value > (limit - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        return value == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                   ? std::numeric_limits<std::int64_t>::min()
                   : -std::int64_t(value);
    }
    return std::int64_t(value);
}

ControlParameters splitParameters(std::u32string_view text) {
    ControlParameters params;
    if (text.empty()) {
        return params;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(U';', start), text.size());
        if (params.count < params.leading.size()) {
            std::u32string_view piece = text.substr(start, end - start);
            while (!piece.empty() && isWhiteSpace(piece.front())) {
                piece.remove_prefix(1);
            }
            while (!piece.empty() && isWhiteSpace(piece.back())) {
                piece.remove_suffix(1);
            }
            params.leading[params.count] = parseDecimal(piece);
        }
        ++params.count;
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return params;
}

int ControlParameters::countAt(std::size_t index) const {
    const auto value = (*this)[index];
    return value && *value >= 1 ? int(std::min(*value, kCap)) : 1;
}

int ControlParameters::positionAt(std::size_t index) const {
    const auto value = (*this)[index];
    return value && *value >= 1 ? int(std::min(*value, kCap) - 1) : 0;
}

} // namespace vornterm::detail

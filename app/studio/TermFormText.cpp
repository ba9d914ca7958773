// Number and list reading for the studio's forms.
#include "app/studio/TermFormText.h"

#include "core/ssh/SSHText.h"

#include <algorithm>
#include <limits>

namespace vornterm::detail {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    // A sign is consumed before the empty check, so "+", "-" and "" all give nothing.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the most negative value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Stops before value * 10 - digit could go below the minimum. For example, with value
        // -922337203685477580 and digit 9, (kMin + 9) / 10 truncates to -922337203685477579. The
        // value is less than that, so the text is rejected; digit 8 passes and lands exactly on
        // kMin.
        if (value < (kMin + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails here while
        // "-9223372036854775808" succeeds.
        if (value == kMin) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

std::optional<std::int64_t> parsePortText(std::string_view text) {
    const auto value = parseDecimalInteger(trimmed(text));
    // Trims first, so " 22 " gives 22; "0", "65536" and "-1" give nothing.
    if (!value || *value < 1 || *value > 65535) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> splitCommaList(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= bound and the min against npos make the text after the last comma count as a part
    // too; text with no comma is one part. "a, ,b," gives "a" and "b".
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string part = trimmed(text.substr(start, comma - start));
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        start = comma + 1;
    }
    return parts;
}

bool containsLowered(std::string_view haystack, std::string_view loweredNeedle) {
    if (loweredNeedle.empty()) {
        return true;
    }
    const bool ascii = std::all_of(haystack.begin(), haystack.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Any non-ASCII byte sends the whole haystack through the shared lower-casing. The fast path
    // folds only A–Z and compares against the needle as given, so a needle that is not already
    // lower-case cannot match there.
    if (!ascii) {
        return lowercased(haystack).find(loweredNeedle) != std::string::npos;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto found =
        std::search(haystack.begin(), haystack.end(), loweredNeedle.begin(), loweredNeedle.end(),
                    [&](char a, char b) { return lower(a) == b; });
    return found != haystack.end();
}

} // namespace vornterm::detail

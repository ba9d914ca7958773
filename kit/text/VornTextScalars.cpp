// Small UTF-8 helpers for the text kit: scalar counting, prefixes, suffixes and trimming.
#include "kit/text/VornTextScalars.h"

namespace vornkit::detail {

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx, so only the top two bits are tested.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one scalar at `at`; invalid sequences yield U+FFFD over one byte.
char32_t decodeAt(std::string_view s, std::size_t at, std::size_t& length) {
    // The lead byte sets the length: F0..F7 four bytes, E0..EF three, C0..DF two, below 0x80 one;
    // F8..FF fall through to n == 1, and the check below turns that into U+FFFD.
    const auto c = static_cast<unsigned char>(s[at]);
    std::size_t n = 1;
    char32_t value = c;
    if (c >= 0xF0 && c < 0xF8) {
        n = 4;
        value = c & 0x07;
    } else if (c >= 0xE0) {
        n = c < 0xF0 ? 3 : 1;
        value = c & 0x0F;
    } else if (c >= 0xC0) {
        n = 2;
        value = c & 0x1F;
    }
    // A lone continuation byte (0x80..0xBF) also keeps n == 1 and lands here, as does a sequence
    // cut off by the end of the text, e.g. a final "\xE2\x82" where at + 3 exceeds the size.
    if (c >= 0x80 && (n == 1 || at + n > s.size())) {
        length = 1;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if (!isContinuation(next)) {
            length = 1;
            return 0xFFFD;
        }
        // Example: E2 82 AC starts with value 0x02, becomes 0x82 after the second byte and 0x20AC
        // after the third.
        value = (value << 6) | (next & 0x3F);
    }
    length = n;
    return value;
}

} // namespace

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The remaining space separators, U+2000 through U+200A, form one contiguous range.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// The first loop skips leading blanks. The second records the byte just past the last non-blank
// scalar, so trailing blanks fall outside the substring; all-blank text leaves end == begin and
// returns "".
std::string trimWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!isWhitespaceOrNewline(decodeAt(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        std::size_t length = 0;
        const char32_t c = decodeAt(text, at, length);
        at += length;
        if (!isWhitespaceOrNewline(c)) {
            end = at;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        // ASCII bytes always count as one scalar, so decoding is skipped for them.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            ++count;
            continue;
        }
        std::size_t length = 0;
        decodeAt(text, at, length);
        at += length;
        ++count;
    }
    return count;
}

// A count of zero gives 0, and a count equal to the scalar count gives text.size(); npos only when
// the text runs out before count scalars.
std::size_t prefixBytes(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= text.size()) {
            return std::string_view::npos;
        }
        std::size_t length = 0;
        decodeAt(text, at, length);
        at += length;
    }
    return at;
}

std::size_t suffixBytes(std::string_view text, std::size_t count) {
    // Step back over continuation bytes to each scalar's lead byte.
    std::size_t at = text.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (at == 0) {
            return std::string_view::npos;
        }
        std::size_t lead = at - 1;
        // Walks back over at most three continuation bytes, the most a valid sequence can have
        // after its lead byte.
        while (lead > 0 && at - lead < 4 &&
               isContinuation(static_cast<unsigned char>(text[lead]))) {
            --lead;
        }
        std::size_t length = 0;
        decodeAt(text, lead, length);
        // A stray continuation byte is a scalar of its own.
        at = lead + length == at ? lead : at - 1;
    }
    return text.size() - at;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Only A–Z are folded, so any byte outside ASCII letters must match exactly.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace vornkit::detail

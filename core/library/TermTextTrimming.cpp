// Trimming of UTF-8 text at both ends; invalid bytes are never trimmed.
#include "core/library/TermTextTrimming.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vornterm::detail {

namespace {

// Decodes scalars forward from the start until one must stay, then backward from the end without
// passing that point. For " é\n", the front scan stops at "é" and the back scan drops the newline,
// leaving "é".
template <class Predicate>
std::string trimBy(std::string_view text, Predicate shouldTrim) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());

    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 scalar = 0;
        U8_NEXT(bytes, next, length, scalar);
        // A negative scalar marks an ill-formed sequence; stopping there keeps invalid bytes in
        // the result.
        if (scalar < 0 || !shouldTrim(static_cast<char32_t>(scalar))) {
            break;
        }
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 scalar = 0;
        // The backward scan is bounded by begin, so it never re-reads what the front scan already
        // removed, and an all-trimmed text yields an empty string.
        U8_PREV(bytes, begin, previous, scalar);
        if (scalar < 0 || !shouldTrim(static_cast<char32_t>(scalar))) {
            break;
        }
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

bool isNewline(char32_t scalar) {
    // 0x0A…0x0D covers LF, VT, FF and CR.
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    if (scalar == 0x09 || isNewline(scalar)) {
        return true;
    }
    // Zs includes no-break space U+00A0, so it is trimmed too.
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
           category == U_PARAGRAPH_SEPARATOR;
}

} // namespace

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return trimBy(text, isWhitespaceOrNewline);
}

std::string trimNewlines(std::string_view text) {
    return trimBy(text, isNewline);
}

} // namespace vornterm::detail

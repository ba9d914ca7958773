// Select graphic rendition (CSI Pm m): code list building, including the colon colour forms,
// and the codes' effects. Dense colour output runs through here for nearly every word, so
// nothing is allocated.
#include "core/terminal/TerminalRendition.h"

#include "core/terminal/TerminalControlParameters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>

namespace vornterm {
namespace {

// 128 collected characters give at most 129 pieces; a colon colour needs ten or more characters
// for its five codes, so 256 codes are never reached.
struct CodeList {
    std::array<std::int64_t, 256> codes; // only the first `size` are ever read
    std::size_t size = 0;

    void push(std::int64_t code) {
        if (size < codes.size()) {
            codes[size++] = code;
        }
    }
};

// What each code does, as masks over the rendition's bytes: the two colours as one 64-bit word
// and the five flags as the low bytes of another. A table instead of a chain of ranges keeps the
// cost of a code the same whatever it is. 38 and 48 read the codes after them and are handled
// by the callers; their entries, like those of every unknown code, change nothing.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(TerminalCellAttributes, fg) == 0 &&
              offsetof(TerminalCellAttributes, bg) == 4 &&
              offsetof(TerminalCellAttributes, bold) == 8 &&
              offsetof(TerminalCellAttributes, dim) == 9 &&
              offsetof(TerminalCellAttributes, italic) == 10 &&
              offsetof(TerminalCellAttributes, underline) == 11 &&
              offsetof(TerminalCellAttributes, inverse) == 12);
constexpr std::uint64_t kForegroundMask = 0xFFFFFFFFull;

struct CodeEffect {
    std::uint64_t keepColours = ~std::uint64_t(0);
    std::uint64_t setColours = 0;
    std::uint64_t keepFlags = ~std::uint64_t(0);
    std::uint64_t setFlags = 0;
};

constexpr std::uint64_t colourBits(TerminalColor colour) {
    return std::bit_cast<std::uint32_t>(colour);
}

// The extended colours built straight as their bits: the kind in the low byte, then the payload.
constexpr std::uint64_t kAnsi256Bits = colourBits(TerminalColor::ansi256(0));
constexpr std::uint64_t kRgbBits = colourBits(TerminalColor::rgb(0, 0, 0));
static_assert(colourBits(TerminalColor::ansi256(7)) == (kAnsi256Bits | 7u << 8));
static_assert(colourBits(TerminalColor::rgb(1, 2, 3)) ==
              (kRgbBits | 1u << 8 | 2u << 16 | 3u << 24));

constexpr std::size_t kNoEffect = 108; // the first code past the table's meaningful ones

constexpr std::array<CodeEffect, kNoEffect + 1> kCodeEffects = [] {
    std::array<CodeEffect, kNoEffect + 1> table{};
    const auto foreground = [&](std::size_t code, TerminalColor colour) {
        table[code].keepColours = ~kForegroundMask;
        table[code].setColours = colourBits(colour);
    };
    const auto background = [&](std::size_t code, TerminalColor colour) {
        table[code].keepColours = kForegroundMask;
        table[code].setColours = colourBits(colour) << 32;
    };
    const auto flagByte = [](std::size_t flag) { return std::uint64_t(0xFF) << (8 * flag); };
    const auto setFlag = [&](std::size_t code, std::size_t flag) {
        table[code].setFlags = std::uint64_t(1) << (8 * flag);
    };
    const auto clearFlag = [&](std::size_t code, std::size_t flag) {
        table[code].keepFlags &= ~flagByte(flag);
    };
    constexpr std::size_t bold = 0, dim = 1, italic = 2, underline = 3, inverse = 4;

    table[0].keepColours = 0;
    table[0].setColours = colourBits(TerminalColor::defaultForeground()) |
                          colourBits(TerminalColor::defaultBackground()) << 32;
    table[0].keepFlags = 0;
    setFlag(1, bold);
    setFlag(2, dim);
    setFlag(3, italic);
    setFlag(4, underline);
    setFlag(7, inverse);
    clearFlag(22, bold);
    clearFlag(22, dim);
    clearFlag(23, italic);
    clearFlag(24, underline);
    clearFlag(27, inverse);
    for (std::uint8_t k = 0; k < 8; ++k) {
        foreground(30 + k, TerminalColor::ansi16(k));
        background(40 + k, TerminalColor::ansi16(k));
        foreground(90 + k, TerminalColor::ansi16(std::uint8_t(8 + k)));
        background(100 + k, TerminalColor::ansi16(std::uint8_t(8 + k)));
    }
    foreground(39, TerminalColor::defaultForeground());
    background(49, TerminalColor::defaultBackground());
    return table;
}();

// A rendition held as two words while a sequence's codes are applied, written back once.
struct RenditionRegisters {
    std::uint64_t colours = 0;
    std::uint64_t flags = 0;

    explicit RenditionRegisters(const TerminalCellAttributes& a) {
        const detail::AttributePieces p = detail::loadPieces(a);
        colours = p.colours;
        flags = p.flags | std::uint64_t(p.last) << 32;
    }
    void store(TerminalCellAttributes& a) const {
        detail::storePieces(a, {colours, std::uint32_t(flags), std::uint8_t(flags >> 32)});
    }
    // A code other than 38 and 48, at most kNoEffect.
    void apply(std::size_t code) {
        const CodeEffect& effect = kCodeEffects[code];
        colours = (colours & effect.keepColours) | effect.setColours;
        flags = (flags & effect.keepFlags) | effect.setFlags;
    }
    // `bits` as made by colourBits.
    void setColour(bool foreground, std::uint64_t bits) {
        const unsigned shift = foreground ? 0 : 32;
        colours = (colours & ~(kForegroundMask << shift)) | bits << shift;
    }
};

// 38:5:n, 38:2:r:g:b and 38:2:space:r:g:b (and 48); false when the piece falls back.
bool appendColonColour(std::u32string_view piece, CodeList& out) {
    std::array<std::u32string_view, 6> subs;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(piece.find(U':', start), piece.size());
        if (count < subs.size()) {
            subs[count] = piece.substr(start, end - start);
        }
        ++count;
        if (end == piece.size()) {
            break;
        }
        start = end + 1;
    }
    if (count <= 2) {
        return false;
    }
    const auto first = detail::parseDecimal(subs[0]);
    const auto selector = detail::parseDecimal(subs[1]);
    if (!first || (*first != 38 && *first != 48) || !selector) {
        return false;
    }
    if (*selector == 2) {
        // Six or more: sub-piece 2 is a colour space and is skipped. Exactly five: no space.
        std::size_t red = 0;
        if (count >= 6) {
            red = 3;
        } else if (count == 5) {
            red = 2;
        } else {
            return false;
        }
        const auto r = detail::parseDecimal(subs[red]);
        const auto g = detail::parseDecimal(subs[red + 1]);
        const auto b = detail::parseDecimal(subs[red + 2]);
        if (!r || !g || !b) {
            return false;
        }
        for (std::int64_t code : {*first, std::int64_t(2), *r, *g, *b}) {
            out.push(code);
        }
        return true;
    }
    if (*selector == 5) {
        const auto index = detail::parseDecimal(subs[2]);
        if (!index) {
            return false;
        }
        for (std::int64_t code : {*first, std::int64_t(5), *index}) {
            out.push(code);
        }
        return true;
    }
    return false;
}

// Reads one plain piece as a decimal integer with an optional sign; 0 when it is anything else.
// Returns the end of the piece; sets `colon` when the piece holds a colon.
std::size_t readPlainPiece(std::u32string_view text, std::size_t i, std::int64_t& value,
                           bool& colon) {
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
        negative = text[i] == U'-';
        ++i;
    }
    bool valid = i < text.size() && text[i] != U';';
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] != U';'; ++i) {
        const char32_t c = text[i];
        if (c >= U'0' && c <= U'9') {
            // Beyond 18 digits the slow path decides (it rejects what does not fit 64 bits).
            if (magnitude >= 100000000000000000ull) {
                valid = false;
            }
            magnitude = magnitude * 10 + (c - U'0');
            continue;
        }
        valid = false;
        if (c == U':') {
            colon = true;
        }
    }
    if (!valid && !colon && i - start > 18) {
        value = detail::parseDecimal(text.substr(start, i - start)).value_or(0);
        return i;
    }
    value = valid ? (negative ? -std::int64_t(magnitude) : std::int64_t(magnitude)) : 0;
    return i;
}

void buildCodes(std::u32string_view text, CodeList& out) {
    std::size_t start = 0;
    while (true) {
        std::int64_t value = 0;
        bool colon = false;
        const std::size_t end = readPlainPiece(text, start, value, colon);
        // Colon pieces that are not a colour fall back to one integer, which a colon makes 0.
        if (!colon || !appendColonColour(text.substr(start, end - start), out)) {
            out.push(value);
        }
        if (end == text.size()) {
            return;
        }
        start = end + 1;
    }
}

// The colour forms of a colon piece whose sub-pieces were all plain digits or empty (absent),
// given to `push` as codes; the same readings as appendColonColour. Only the first six
// sub-pieces are read; `count` is the number of them all.
template <class Value, class Push>
bool appendColonColourFast(const Value* subs, unsigned present, std::size_t count, Push push) {
    const auto has = [present](std::size_t index) { return (present >> index & 1u) != 0; };
    if (count <= 2 || !has(0) || (subs[0] != 38 && subs[0] != 48) || !has(1)) {
        return false;
    }
    if (subs[1] == 2) {
        const std::size_t red = count >= 6 ? 3 : count == 5 ? 2 : 0;
        if (red == 0 || !has(red) || !has(red + 1) || !has(red + 2)) {
            return false;
        }
        for (Value code : {subs[0], Value(2), subs[red], subs[red + 1], subs[red + 2]}) {
            push(code);
        }
        return true;
    }
    if (subs[1] == 5 && has(2)) {
        for (Value code : {subs[0], Value(5), subs[2]}) {
            push(code);
        }
        return true;
    }
    return false;
}

// One pass for the usual text: digits, ';' and ':' only, no number longer than 18 digits.
// Returns false on anything else, leaving `out` for the general reader to start over.
template <class Char>
bool buildCodesFast(std::basic_string_view<Char> text, CodeList& out) {
    const Char* p = text.data();
    const Char* const end = p + text.size();
    while (true) {
        std::array<std::int64_t, 6> subs;
        unsigned present = 0;
        std::size_t count = 0;
        while (true) {
            std::uint64_t value = 0;
            std::size_t digits = 0;
            for (; p != end && *p >= Char('0') && *p <= Char('9'); ++p) {
                value = value * 10 + std::uint64_t(*p - Char('0'));
                ++digits;
            }
            if (digits > 18) {
                return false;
            }
            if (count < subs.size()) {
                subs[count] = std::int64_t(value);
                present |= (digits > 0 ? 1u : 0u) << count;
            }
            ++count;
            if (p == end || *p == Char(';')) {
                break;
            }
            if (*p != Char(':')) {
                return false;
            }
            ++p;
        }
        if (count == 1) {
            out.push(subs[0]); // an empty piece reads as 0
        } else if (!appendColonColourFast(subs.data(), present, count,
                                          [&out](std::int64_t code) { out.push(code); })) {
            out.push(0); // a colon piece that is not a colour
        }
        if (p == end) {
            return true;
        }
        ++p;
    }
}

void buildAnyCodes(std::u32string_view text, CodeList& out) {
    if (!buildCodesFast(text, out)) {
        out.size = 0;
        buildCodes(text, out);
    }
}

void buildAnyCodes(std::string_view text, CodeList& out) {
    if (!buildCodesFast(text, out)) {
        out.size = 0;
        buildCodes(std::u32string(text.begin(), text.end()), out);
    }
}

// Codes of either width; negative ones (from signed text) change nothing.
// Inline where it is used: a colour change comes between nearly every two words of coloured
// output, and the call would cost a good part of applying it.
template <class Code>
[[gnu::always_inline]] inline void applyCodes(const Code* codes, std::size_t n,
                                              TerminalCellAttributes& a) {
    const auto byte = [](Code value) {
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t(value), 0, 255));
    };
    RenditionRegisters r(a);
    for (std::size_t i = 0; i < n; ++i) {
        const Code code = codes[i];
        if (code != 38 && code != 48) {
            r.apply(std::uint64_t(code) < kNoEffect ? std::size_t(code) : kNoEffect);
            continue;
        }
        // Extended colour: 5;index or 2;r;g;b. With another selector or too few codes nothing
        // is consumed and the following codes act on their own.
        if (i + 2 < n && codes[i + 1] == 5) {
            r.setColour(code == 38, kAnsi256Bits | std::uint64_t(byte(codes[i + 2])) << 8);
            i += 2;
        } else if (i + 4 < n && codes[i + 1] == 2) {
            r.setColour(code == 38, kRgbBits | std::uint64_t(byte(codes[i + 2])) << 8 |
                                        std::uint64_t(byte(codes[i + 3])) << 16 |
                                        std::uint64_t(byte(codes[i + 4])) << 24);
            i += 4;
        }
    }
    r.store(a);
}

void applyCodes(const CodeList& list, TerminalCellAttributes& a) {
    applyCodes(list.codes.data(), list.size, a);
}

} // namespace

std::vector<std::int64_t> renditionCodes(std::u32string_view text) {
    CodeList list;
    buildAnyCodes(text, list);
    return {list.codes.begin(), list.codes.begin() + std::ptrdiff_t(list.size)};
}

TerminalCellAttributes applyRendition(std::u32string_view text, TerminalCellAttributes a) {
    applyRenditionInPlace(text, a);
    return a;
}

namespace {

template <class Char>
void applyRenditionText(std::basic_string_view<Char> text, TerminalCellAttributes& a) {
    if (text.empty()) {
        a = TerminalCellAttributes::defaultAttributes();
        return;
    }
    CodeList list;
    buildAnyCodes(text, list);
    applyCodes(list, a);
}

} // namespace

void applyRenditionInPlace(std::u32string_view text, TerminalCellAttributes& a) {
    applyRenditionText(text, a);
}

void applyRenditionInPlace(std::string_view text, TerminalCellAttributes& a) {
    applyRenditionText(text, a);
}

void applyRenditionNumbers(std::span<const std::uint32_t> numbers, std::uint32_t joined,
                           std::uint32_t empty, TerminalCellAttributes& a) {
    if (joined == 0) {
        applyCodes(numbers.data(), numbers.size(), a);
        return;
    }
    // Colon pieces flatten into codes first, as in the text readers: a colour's codes then read
    // exactly like their semicolon form, also next to the pieces around them.
    constexpr std::size_t kMaxNumbers = 32;
    std::array<std::uint32_t, kMaxNumbers> codes;
    std::size_t size = 0; // a piece gives at most as many codes as it has numbers
    const std::size_t n = std::min(numbers.size(), kMaxNumbers);
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i + 1;
        while (end < n && (joined >> end & 1u) != 0) {
            ++end;
        }
        if (end - i == 1) {
            codes[size++] = numbers[i];
        } else if (!appendColonColourFast(numbers.data() + i, ~empty >> i, end - i,
                                          [&](std::uint32_t code) { codes[size++] = code; })) {
            codes[size++] = 0; // a colon piece that is not a colour
        }
        i = end;
    }
    applyCodes(codes.data(), size, a);
}

} // namespace vornterm

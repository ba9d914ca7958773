// Select graphic rendition (CSI Pm m): code list building, including the colon colour forms.
// Dense colour output runs through here for nearly every word, so nothing is allocated.
#include "core/terminal/TerminalRendition.h"

#include "core/terminal/TerminalControlParameters.h"

#include <algorithm>
#include <array>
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

std::uint8_t clampByte(std::int64_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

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

// The colour forms of a colon piece whose sub-pieces were all plain digits or empty (absent);
// the same readings as appendColonColour.
bool appendColonColourFast(const std::array<std::int64_t, 6>& subs, unsigned present,
                           std::size_t count, CodeList& out) {
    const auto has = [present](std::size_t index) { return (present >> index & 1u) != 0; };
    if (count <= 2 || !has(0) || (subs[0] != 38 && subs[0] != 48) || !has(1)) {
        return false;
    }
    if (subs[1] == 2) {
        const std::size_t red = count >= 6 ? 3 : count == 5 ? 2 : 0;
        if (red == 0 || !has(red) || !has(red + 1) || !has(red + 2)) {
            return false;
        }
        for (std::int64_t code :
             {subs[0], std::int64_t(2), subs[red], subs[red + 1], subs[red + 2]}) {
            out.push(code);
        }
        return true;
    }
    if (subs[1] == 5 && has(2)) {
        for (std::int64_t code : {subs[0], std::int64_t(5), subs[2]}) {
            out.push(code);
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
        } else if (!appendColonColourFast(subs, present, count, out)) {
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

void applyCodes(const CodeList& list, TerminalCellAttributes& a);
void applyCode(std::int64_t code, TerminalCellAttributes& a);

// Reads semicolon-separated decimal pieces one at a time; an empty piece reads as 0.
class SemicolonCodes {
public:
    explicit SemicolonCodes(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_done; }
    bool failed() const { return m_failed; }
    // The next piece; false at the end or on a byte other than a digit or ';' or a number too
    // long for the fast reading (failed() tells).
    bool next(std::int64_t& value) {
        if (m_done) {
            return false;
        }
        std::uint64_t magnitude = 0;
        const char* start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
            magnitude = magnitude * 10 + std::uint64_t(*m_p - '0');
            ++m_p;
        }
        if (m_p - start > 18 || (m_p != m_end && *m_p != ';')) {
            m_failed = true;
            m_done = true;
            return false;
        }
        m_done = m_p == m_end;
        if (!m_done) {
            ++m_p;
        }
        value = std::int64_t(magnitude);
        return true;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_done = false;
    bool m_failed = false;
};

// The usual rendition text, digits and ';' only, applied while it is read, with the same
// meaning as the general reader. False (attributes untouched) for anything else.
bool applySemicolonCodes(std::string_view text, TerminalCellAttributes& a) {
    // Applied in place: a copy read back whole right after its fields were written would wait
    // for those writes to land.
    const TerminalCellAttributes original = a;
    SemicolonCodes reader(text);
    std::int64_t code = 0;
    while (reader.next(code)) {
        if (code != 38 && code != 48) {
            applyCode(code, a);
            continue;
        }
        // Extended colour: with another selector or too few codes nothing is consumed.
        SemicolonCodes ahead = reader;
        std::int64_t selector = 0;
        std::array<std::int64_t, 3> v{};
        std::optional<TerminalColor> colour;
        if (ahead.next(selector) && selector == 5 && ahead.next(v[0])) {
            colour = TerminalColor::ansi256(clampByte(v[0]));
        } else if (selector == 2 && ahead.next(v[0]) && ahead.next(v[1]) && ahead.next(v[2])) {
            colour = TerminalColor::rgb(clampByte(v[0]), clampByte(v[1]), clampByte(v[2]));
        }
        if (ahead.failed()) {
            a = original;
            return false;
        }
        if (colour) {
            (code == 38 ? a.fg : a.bg) = *colour;
            reader = ahead;
        }
    }
    if (reader.failed()) {
        a = original;
        return false;
    }
    return true;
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

void applyRenditionInPlace(std::u32string_view text, TerminalCellAttributes& a) {
    if (text.empty()) {
        a = TerminalCellAttributes::defaultAttributes();
        return;
    }
    CodeList list;
    buildAnyCodes(text, list);
    applyCodes(list, a);
}

void applyRenditionInPlace(std::string_view text, TerminalCellAttributes& a) {
    if (text.empty()) {
        a = TerminalCellAttributes::defaultAttributes();
        return;
    }
    if (applySemicolonCodes(text, a)) {
        return;
    }
    CodeList list;
    buildAnyCodes(text, list);
    applyCodes(list, a);
}

namespace {

void applyCodes(const CodeList& list, TerminalCellAttributes& a) {
    const std::int64_t* codes = list.codes.data();
    const std::size_t n = list.size;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t code = codes[i];
        if (code != 38 && code != 48) {
            applyCode(code, a);
            continue;
        }
        // Extended colour: 5;index or 2;r;g;b. With another selector or too few codes nothing
        // is consumed and the following codes act on their own.
        std::optional<TerminalColor> colour;
        if (i + 2 < n && codes[i + 1] == 5) {
            colour = TerminalColor::ansi256(clampByte(codes[i + 2]));
            i += 2;
        } else if (i + 4 < n && codes[i + 1] == 2) {
            colour = TerminalColor::rgb(clampByte(codes[i + 2]), clampByte(codes[i + 3]),
                                        clampByte(codes[i + 4]));
            i += 4;
        }
        if (colour) {
            (code == 38 ? a.fg : a.bg) = *colour;
        }
    }
}

// Every code but the extended colours, which read the codes after them.
void applyCode(std::int64_t code, TerminalCellAttributes& a) {
    if (code >= 30 && code <= 37) {
        a.fg = TerminalColor::ansi16(std::uint8_t(code - 30));
    } else if (code >= 40 && code <= 47) {
        a.bg = TerminalColor::ansi16(std::uint8_t(code - 40));
    } else if (code >= 90 && code <= 97) {
        a.fg = TerminalColor::ansi16(std::uint8_t(code - 82));
    } else if (code >= 100 && code <= 107) {
        a.bg = TerminalColor::ansi16(std::uint8_t(code - 92));
    } else {
        switch (code) {
        case 0:
            a = TerminalCellAttributes::defaultAttributes();
            break;
        case 1:
            a.bold = true;
            break;
        case 2:
            a.dim = true;
            break;
        case 3:
            a.italic = true;
            break;
        case 4:
            a.underline = true;
            break;
        case 7:
            a.inverse = true;
            break;
        case 22:
            a.bold = false;
            a.dim = false;
            break;
        case 23:
            a.italic = false;
            break;
        case 24:
            a.underline = false;
            break;
        case 27:
            a.inverse = false;
            break;
        case 39:
            a.fg = TerminalColor::defaultForeground();
            break;
        case 49:
            a.bg = TerminalColor::defaultBackground();
            break;
        default:
            break;
        }
    }
}

} // namespace
} // namespace vornterm

// One character cell as handed to readers: short UTF-8 text and its rendition.
#pragma once

#include "core/terminal/TerminalCellAttributes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vornterm {

struct TerminalCell {
    std::string character = " ";
    TerminalCellAttributes attributes;
    // Columns the character takes: 1; 2 for the left cell of a wide character; 0 for its right
    // half, whose character is empty (the left cell draws over both).
    std::uint8_t width = 1;

    TerminalCell() = default;
    TerminalCell(std::string text, const TerminalCellAttributes& attrs)
        : character(std::move(text))
        , attributes(attrs) {}
    TerminalCell(char32_t scalar, const TerminalCellAttributes& attrs);

    static TerminalCell blank() { return TerminalCell(); }

    // The first Unicode scalar of the character, or U+0020 when it holds none.
    char32_t primaryScalar() const;

    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// Appends the UTF-8 form of a scalar (invalid scalars become U+FFFD).
void appendUtf8(std::string& out, char32_t scalar);

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalCell> {
    std::size_t operator()(const vornterm::TerminalCell& c) const noexcept {
        return std::hash<std::string>{}(c.character) * 31 + c.attributes.hashValue();
    }
};

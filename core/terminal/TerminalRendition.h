// Select graphic rendition: the collected text of CSI … m applied to the current rendition.
#pragma once

#include "core/terminal/TerminalCellAttributes.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vornterm {

// The list of codes, with the colon forms of extended colours flattened into semicolon form.
std::vector<std::int64_t> renditionCodes(std::u32string_view text);

// Applies the rendition text to `current` and returns the result. Pure: no emulator state.
TerminalCellAttributes applyRendition(std::u32string_view text, TerminalCellAttributes current);
// The same, changing `attributes` in place.
void applyRenditionInPlace(std::u32string_view text, TerminalCellAttributes& attributes);
// The same for text of ASCII parameter bytes, as found whole in the byte stream.
void applyRenditionInPlace(std::string_view text, TerminalCellAttributes& attributes);
// The same for text of decimal numbers separated by ';' or ':', already read as its numbers: bit
// k of `joined` is set when number k follows a ':', bit k of `empty` when it had no digits (an
// empty piece reads as 0, so empty text is the single number 0). At most 32 numbers.
void applyRenditionNumbers(std::span<const std::uint32_t> numbers, std::uint32_t joined,
                           std::uint32_t empty, TerminalCellAttributes& attributes);

} // namespace vornterm

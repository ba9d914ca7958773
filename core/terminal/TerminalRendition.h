// Select graphic rendition: the collected text of CSI … m applied to the current rendition.
#pragma once

#include "core/terminal/TerminalCellAttributes.h"

#include <cstdint>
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

} // namespace vornterm

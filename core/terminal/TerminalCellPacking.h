// Packing a row's four-byte cells into one byte each, for rows entering the scrollback.
#pragma once

#include "core/terminal/TerminalRow.h"

#include <cstddef>
#include <cstdint>

namespace vornterm::detail {

// Writes the low byte of `count` cells and says whether every cell fitted in it (a Latin-1
// scalar with the default rendition); when not, the bytes written are garbage. Uses the widest
// vector instructions the processor has.
bool packNarrow(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);

// The variants behind packNarrow, for comparing them with each other.
bool packNarrowPortable(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);
// Only callable when hasAvx512Packing() is true.
bool packNarrowAvx512(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);
bool hasAvx512Packing();

} // namespace vornterm::detail

// Characters that are more than one scalar (a base with combining marks, joined emoji) and the
// right half of a two-column character, stored in the 21 scalar bits of a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vornterm {

// Decoded text never holds scalars above U+10FFFF, so cells use the values above it as markers.
// The right half of a two-column character: it shows nothing of its own.
inline constexpr char32_t kWideContinuation = 0x110000;
// Ids of interned clusters.
inline constexpr char32_t kFirstClusterId = 0x110001;
inline constexpr char32_t kLastClusterId = 0x1FFFFF;

inline constexpr bool isClusterId(char32_t c) {
    return c >= kFirstClusterId && c <= kLastClusterId;
}

// The interned clusters of the whole process: every pane shares one table, so a cell stays four
// bytes and a row carries no cluster store of its own. Entries are never removed or changed, so
// a cell read on any thread finds its cluster without a lock. The table is bounded: once full,
// new clusters keep their base scalar only.
class TerminalClusters {
public:
    // A cell holds at most this many scalars: marks past it are dropped, so 10 000 combining
    // marks on one character cost nothing more than eight.
    static constexpr std::size_t kMaxScalars = 8;
    static constexpr std::size_t kMaxClusters = std::size_t(1) << 17;

    // The cell value for a base scalar followed by marks: an id for two or more scalars (at
    // most kMaxScalars of them are kept), the scalar itself for one.
    static char32_t intern(std::u32string_view scalars);
    // The scalars of a cluster id; empty for any other value.
    static std::u32string_view scalars(char32_t id);
    // Appends the UTF-8 text of a cell value: a cluster's scalars, a plain scalar, nothing for a
    // continuation.
    static void appendUtf8(std::string& out, char32_t cellValue);
    // The first scalar: what a cell value shows when only one scalar can be drawn.
    static char32_t base(char32_t cellValue);
    // Number of clusters interned so far.
    static std::size_t size();
};

} // namespace vornterm

// The rendition of one cell: colours and the five flags.
#pragma once

#include "core/terminal/TerminalColor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <type_traits>

namespace vornterm {

struct TerminalCellAttributes {
    TerminalColor fg = TerminalColor::defaultForeground();
    TerminalColor bg = TerminalColor::defaultBackground();
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;

    static constexpr TerminalCellAttributes defaultAttributes() { return {}; }

    std::size_t hashValue() const {
        std::size_t h = fg.hashValue() * 31 + bg.hashValue();
        const unsigned flags = unsigned(bold) | unsigned(dim) << 1 | unsigned(italic) << 2 |
                               unsigned(underline) << 3 | unsigned(inverse) << 4;
        return h * 31 + flags;
    }
};

// Stored directly in each row's palette, so it is kept small and free of padding (which also
// makes the byte-wise comparison below exact).
static_assert(sizeof(TerminalCellAttributes) == 13);
static_assert(std::has_unique_object_representations_v<TerminalColor>);

namespace detail {

// A rendition's bytes in the three pieces rendition changes write them in: both colours as one
// word, four flags, the last flag. Reading a rendition just written in other widths would have to
// wait for those writes to land, so the hot paths read and write it only this way.
struct AttributePieces {
    std::uint64_t colours;
    std::uint32_t flags;
    std::uint8_t last;
};

inline AttributePieces loadPieces(const TerminalCellAttributes& a) {
    AttributePieces p;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&a);
    std::memcpy(&p.colours, bytes, sizeof p.colours);
    std::memcpy(&p.flags, bytes + sizeof p.colours, sizeof p.flags);
    std::memcpy(&p.last, bytes + sizeof p.colours + sizeof p.flags, sizeof p.last);
    return p;
}

inline void storePieces(TerminalCellAttributes& a, const AttributePieces& p) {
    auto* bytes = reinterpret_cast<unsigned char*>(&a);
    std::memcpy(bytes, &p.colours, sizeof p.colours);
    std::memcpy(bytes + sizeof p.colours, &p.flags, sizeof p.flags);
    std::memcpy(bytes + sizeof p.colours + sizeof p.flags, &p.last, sizeof p.last);
}

} // namespace detail

// Compared as raw bytes: the palette lookup of every printed run goes through here.
inline bool operator==(const TerminalCellAttributes& a, const TerminalCellAttributes& b) {
    const detail::AttributePieces x = detail::loadPieces(a);
    const detail::AttributePieces y = detail::loadPieces(b);
    return ((x.colours ^ y.colours) | (x.flags ^ y.flags) | std::uint32_t(x.last ^ y.last)) == 0;
}

void to_json(nlohmann::json& json, const TerminalCellAttributes& attributes);
void from_json(const nlohmann::json& json, TerminalCellAttributes& attributes);

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalCellAttributes> {
    std::size_t operator()(const vornterm::TerminalCellAttributes& a) const noexcept {
        return a.hashValue();
    }
};

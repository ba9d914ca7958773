// The rendition of one cell: colours and the five flags.
#pragma once

#include "core/terminal/TerminalColor.h"

#include <cstddef>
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

    // Compared as raw bytes: the palette lookup of every printed run goes through here.
    friend bool operator==(const TerminalCellAttributes& a, const TerminalCellAttributes& b) {
        return std::memcmp(&a, &b, sizeof(TerminalCellAttributes)) == 0;
    }

    std::size_t hashValue() const {
        std::size_t h = fg.hashValue() * 31 + bg.hashValue();
        const unsigned flags = unsigned(bold) | unsigned(dim) << 1 | unsigned(italic) << 2 |
                               unsigned(underline) << 3 | unsigned(inverse) << 4;
        return h * 31 + flags;
    }
};

// Stored directly in each row's palette, so it is kept small and free of padding (which also
// makes the byte-wise comparison above exact).
static_assert(sizeof(TerminalCellAttributes) == 13);
static_assert(std::has_unique_object_representations_v<TerminalColor>);

void to_json(nlohmann::json& json, const TerminalCellAttributes& attributes);
void from_json(const nlohmann::json& json, TerminalCellAttributes& attributes);

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalCellAttributes> {
    std::size_t operator()(const vornterm::TerminalCellAttributes& a) const noexcept {
        return a.hashValue();
    }
};

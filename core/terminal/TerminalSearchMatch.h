// One search hit: the line, the column span in characters, and the line's own text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vornterm {

struct TerminalSearchMatch {
    int lineIndex = 0;
    int columnStart = 0;
    int length = 0;
    std::string lineText;

    friend bool operator==(const TerminalSearchMatch&, const TerminalSearchMatch&) = default;
};

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalSearchMatch> {
    std::size_t operator()(const vornterm::TerminalSearchMatch& m) const noexcept {
        std::size_t h = std::hash<int>{}(m.lineIndex);
        h = h * 31 + std::hash<int>{}(m.columnStart);
        h = h * 31 + std::hash<int>{}(m.length);
        return h * 31 + std::hash<std::string>{}(m.lineText);
    }
};

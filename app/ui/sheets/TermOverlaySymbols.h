// Symbols of the palette and the sheets, with a near neighbour where the symbol map lacks one.
#pragma once

#include "app/ui/TermSymbolIcons.h"

#include <QIcon>
#include <string_view>
#include <utility>

namespace vornterm {

inline QIcon overlaySymbol(std::string_view name) {
    QIcon icon = TermSymbolIcons::icon(name);
    if (!icon.isNull()) {
        return icon;
    }
    static constexpr std::pair<std::string_view, std::string_view> kNeighbours[] = {
        {"xmark.circle.fill", "xmark"},
        {"point.3.connected.trianglepath.dotted", "arrow.left.arrow.right.circle"},
        {"text.badge.star", "terminal.fill"},
        {"play.rectangle.fill", "terminal.fill"},
    };
    for (const auto& [symbol, neighbour] : kNeighbours) {
        if (symbol == name) {
            return TermSymbolIcons::icon(neighbour);
        }
    }
    return icon;
}

} // namespace vornterm

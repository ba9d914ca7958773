// The symbol-to-icon map.
#include "app/ui/TermSymbolIcons.h"

#include <array>
#include <utility>

namespace vornterm::TermSymbolIcons {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kThemeNames = {{
    {"sidebar.leading", "sidebar-show"},
    {"bolt.horizontal.circle.fill", "network-connect"},
    {"dot.radiowaves.left.and.right", "network-wireless"},
    {"slider.horizontal.3", "preferences-system"},
    {"terminal.fill", "utilities-terminal"},
    {"server.rack", "network-server"},
    {"plus", "list-add"},
    {"rectangle.split.2x1", "view-split-left-right"},
    {"rectangle.split.1x2", "view-split-top-bottom"},
    {"magnifyingglass", "edit-find"},
    {"eraser.line.dashed", "edit-clear"},
    {"arrow.left.arrow.right.circle.fill", "folder-remote"},
    {"arrow.left.arrow.right.circle", "folder-remote"},
    {"xmark", "window-close"},
    {"chevron.up", "go-up"},
    {"chevron.down", "go-down"},
    {"arrow.clockwise", "view-refresh"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"checkmark.circle.fill", "dialog-information"},
}};

} // namespace

std::string_view themeName(std::string_view symbolName) {
    for (const auto& [symbol, name] : kThemeNames) {
        if (symbol == symbolName) {
            return name;
        }
    }
    return {};
}

QIcon icon(std::string_view symbolName) {
    const std::string_view name = themeName(symbolName);
    if (name.empty()) {
        return {};
    }
    return QIcon::fromTheme(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

} // namespace vornterm::TermSymbolIcons

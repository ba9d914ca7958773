// One map from the studio's symbol names to icons: the desktop theme's icon, else a bundled SVG.
#pragma once

#include <QIcon>
#include <string_view>
#include <vector>

namespace vornterm::TermSymbolIcons {

// Every symbol name the map knows.
std::vector<std::string_view> symbolNames();
// The freedesktop icon name for a symbol name; empty for an unknown symbol.
std::string_view themeName(std::string_view symbolName);
// The SVG drawn for the symbol and compiled into the program; null for an unknown symbol, or
// where Qt's SVG icon engine is not installed.
QIcon bundledIcon(std::string_view symbolName);
// The theme's icon, else the bundled one; null only for an unknown symbol (callers then show
// text).
QIcon icon(std::string_view symbolName);

} // namespace vornterm::TermSymbolIcons

// One map from the studio's symbol names to icons of the desktop's icon theme.
#pragma once

#include <QIcon>
#include <string_view>

namespace vornterm::TermSymbolIcons {

// The freedesktop icon name for a symbol name; empty for an unknown symbol.
std::string_view themeName(std::string_view symbolName);
// The theme's icon, or a null icon when the theme has none (callers then show text).
QIcon icon(std::string_view symbolName);

} // namespace vornterm::TermSymbolIcons

// Draws the tray icon: the terminal symbol in its state's colour with the tunnel count as a
// badge, at each pixel size a tray asks for.
#pragma once

#include "app/ui/tray/MenuBarTermStatusRendering.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace vornterm::MenuBarTermStatusIcon {

// Drawn for each size rather than scaled, so lines stay on whole pixels; 48 and 64 serve
// trays on high-density screens.
inline constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

// One size, in device pixels. The monochrome symbol takes `monochromeColor`.
QPixmap pixmap(const MenuBarTermStatusRendering& rendering, int size,
               const QColor& monochromeColor);
QIcon icon(const MenuBarTermStatusRendering& rendering, const QColor& monochromeColor);

} // namespace vornterm::MenuBarTermStatusIcon

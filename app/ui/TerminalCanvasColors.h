// The canvas palette: fixed UI colours, the 16 basic colours, the 256-colour table and how a
// cell's symbolic colours resolve.
#pragma once

#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalColor.h"

#include <QColor>
#include <QRgb>
#include <optional>

namespace vornterm::TerminalCanvasColors {

QColor defaultBackground();
QColor defaultForeground();
QColor cursorIndigo();
QColor cursorBroadcast();
QColor selection();
QColor searchMatch();
QColor activeSearchMatch();
QColor scrollIndicator();

// Basic colour k mod 16.
QColor ansi16(int index);
QColor ansi256(int index);
// A symbolic colour as a concrete one; the defaults map to the default foreground and background.
QColor concrete(const TerminalColor& color);

// The cell's fill, or nothing for the default background without inverse.
std::optional<QColor> resolveBackground(const TerminalCellAttributes& attributes);
// The text colour, with dim applied as alpha 0.58.
QColor resolveForeground(const TerminalCellAttributes& attributes);

// The same resolutions as premultiplied ARGB, for drawing into an image without building colours
// per cell. The background is 0 (fully transparent) where the cell has no fill.
QRgb concreteRgba(const TerminalColor& color);
QRgb premultipliedBackground(const TerminalCellAttributes& attributes);
QRgb premultipliedForeground(const TerminalCellAttributes& attributes);
QRgb premultiplied(const QColor& color);

} // namespace vornterm::TerminalCanvasColors

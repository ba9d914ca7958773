// Shapes the canvas draws itself instead of taking them from a font: box-drawing lines, block
// elements, braille patterns and the common Powerline separators. Drawn to fill the cell exactly,
// so that lines join across cells and rows at any font size.
#pragma once

#include <QRect>

class QPainter;

namespace vornterm::TerminalBoxDrawing {

// Whether the canvas draws this character itself.
bool isDrawnShape(char32_t scalar);

// Draws the shape in opaque white into `cell` (device pixels); `lineWidth` is the width of a
// light line in device pixels.
void drawShape(QPainter& painter, char32_t scalar, QRect cell, int lineWidth);

} // namespace vornterm::TerminalBoxDrawing

// The canvas's earlier way of drawing a frame, kept as the benchmark's baseline: every row drawn
// with QPainter, text laid out per run of equal attributes.
#pragma once

#include "core/terminal/TerminalSnapshot.h"

class QImage;

namespace vornterm::bench {

void legacyPaintFrame(QImage& target, const TerminalSnapshot& snapshot, double fontSize);

} // namespace vornterm::bench

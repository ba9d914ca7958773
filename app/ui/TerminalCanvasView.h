// The configuration record a pane container hands to its terminal canvas on every change.
#pragma once

#include "core/ssh/TermUUID.h"
#include "core/terminal/TerminalCursorStyle.h"
#include "core/terminal/TerminalSearchMatch.h"
#include "core/terminal/TerminalSnapshot.h"

#include <functional>
#include <string>
#include <vector>

namespace vornterm {

// The pane container fills this on every change and passes it to TerminalCanvasWidget::apply. That
// copies the callbacks each time but compares the other fields, and repaints only when one
// differs. It takes the snapshot only when its revision changes, and ignores a font size change of
// 0.05 or less.
struct TerminalCanvasView {
    TermUUID paneID;
    TerminalSnapshot snapshot;
    double fontSize = 13;
    TerminalCursorStyle cursorStyle = TerminalCursorStyle::block;
    bool isFocused = false;
    bool isBroadcastActive = false;
    std::vector<TerminalSearchMatch> searchMatches;
    int activeSearchMatchIndex = 0;
    std::function<void(const std::string& text)> onInput;
    std::function<void(int rows, int cols)> onResize;
    std::function<void()> onFocus;
    std::function<void()> onClear;
    std::function<void(double delta)> onZoom;
    std::function<void()> onResetZoom;
};

} // namespace vornterm

// Bringing the studio window forward and the Ctrl+Alt+K show/hide toggle, in one place until the
// window has a controller of its own.
#pragma once

class QWidget;

namespace vornterm::TermStudioWindowVisibility {

// Shows the window, restores it when minimised, raises it and gives it the keyboard.
void open(QWidget& window);
// Hides the window when it is shown, not minimised and the active window; opens it otherwise.
void toggle(QWidget& window);

} // namespace vornterm::TermStudioWindowVisibility

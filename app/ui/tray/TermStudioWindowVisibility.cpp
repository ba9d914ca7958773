// Show, raise and activate; or hide when already in front.
#include "app/ui/tray/TermStudioWindowVisibility.h"

#include <QWidget>

namespace vornterm::TermStudioWindowVisibility {

void open(QWidget& window) {
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void toggle(QWidget& window) {
    if (window.isVisible() && !window.isMinimized() && window.isActiveWindow()) {
        window.hide();
        return;
    }
    open(window);
}

} // namespace vornterm::TermStudioWindowVisibility

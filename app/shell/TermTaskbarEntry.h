// Keeps a top-level window out of the taskbar and the pager (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _SKIP_PAGER on X11). Elsewhere it does nothing.
#pragma once

class QWidget;

namespace vornterm {

void setSkipTaskbar(QWidget* window, bool skip);
// Whether the window's _NET_WM_STATE carries both atoms; false without X11.
bool isSkippingTaskbar(QWidget* window);

} // namespace vornterm

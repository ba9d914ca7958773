// Keeps a top-level window out of the taskbar and the pager (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _SKIP_PAGER on X11), and tells whether it is on the current desktop. Elsewhere it does
// nothing.
#pragma once

class QWidget;

namespace vornterm {

void setSkipTaskbar(QWidget* window, bool skip);
// Whether the window's _NET_WM_STATE carries both atoms; false without X11.
bool isSkippingTaskbar(QWidget* window);
// Whether the window sits on the desktop the user looks at (EWMH _NET_WM_DESKTOP against the
// root's _NET_CURRENT_DESKTOP, or on all of them). True without X11, without a window manager
// and without virtual desktops: there is then only the one.
bool isOnCurrentDesktop(QWidget* window);
// Whether something reports which window is active: an EWMH window manager on X11, or a
// platform that is not X11 at all.
bool hasWindowManager();

} // namespace vornterm

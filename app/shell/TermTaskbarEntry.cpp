// Keeps a top-level window out of the taskbar and the pager on X11.
#include "app/shell/TermTaskbarEntry.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace vornterm {

namespace {

// This is null off X11 or without a GUI application. Every public function below checks it and
// returns its default in that case.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so the server creates the atom if it does not exist yet. Each call is one
// blocking round trip, and a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// Reads up to 1024 32-bit units of the property. The returned length is in bytes, so 12 bytes
// become 3 atoms. A missing property, a wrong type or a failed request gives an empty list.
std::vector<xcb_atom_t> stateAtoms(xcb_connection_t* connection, xcb_window_t window,
                                   xcb_atom_t state) {
    const auto cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

// Returns the first 32-bit value. It returns nothing when the name cannot be interned, when the
// property is absent or of another type, or when it is shorter than 4 bytes.
std::optional<std::uint32_t> property32(xcb_connection_t* connection, xcb_window_t window,
                                        const char* name, xcb_atom_t type) {
    const xcb_atom_t property = atom(connection, name);
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && reply->type == type &&
        xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}
std::optional<std::uint32_t> cardinal(xcb_connection_t* connection, xcb_window_t window,
                                      const char* name) {
    return property32(connection, window, name, XCB_ATOM_CARDINAL);
}

} // namespace

void setSkipTaskbar(QWidget* widget, bool skip) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !widget) {
        return;
    }
    // winId() makes Qt create the native window if it has none yet, so the property can be written
    // before the first show.
    const xcb_window_t window = static_cast<xcb_window_t>(widget->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t taskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || taskbar == XCB_ATOM_NONE || pager == XCB_ATOM_NONE) {
        return;
    }

    // The property itself: what a window manager reads when the window is mapped, and the only
    // record where none runs.
    std::vector<xcb_atom_t> atoms = stateAtoms(connection, window, state);
    // Both atoms are removed first and added back only when skipping, so repeated calls never
    // duplicate them. For example, [MAXIMIZED_VERT, SKIP_TASKBAR] with skip false becomes
    // [MAXIMIZED_VERT].
    std::erase_if(atoms, [&](xcb_atom_t a) { return a == taskbar || a == pager; });
    if (skip) {
        atoms.push_back(taskbar);
        atoms.push_back(pager);
    }
    // REPLACE writes the whole list back; the count is in 32-bit atoms, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());

    // A mapped window's state belongs to the window manager: ask it as well.
    if (widget->isVisible()) {
        // As EWMH requires, the request goes to the root window with the substructure redirect and
        // notify masks, so the window manager receives it.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        message.data.data32[1] = taskbar;
        message.data.data32[2] = pager;
        message.data.data32[3] = 1; // from a normal application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // xcb buffers requests, so without the flush the property change and the message could sit
    // unsent until some later flush.
    xcb_flush(connection);
}

bool isSkippingTaskbar(QWidget* widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !widget) {
        return false;
    }
    const xcb_window_t window = static_cast<xcb_window_t>(widget->winId());
    const auto atoms = stateAtoms(connection, window, atom(connection, "_NET_WM_STATE"));
    const auto has = [&](const char* name) {
        return std::find(atoms.begin(), atoms.end(), atom(connection, name)) != atoms.end();
    };
    // Both atoms must be present; a window carrying only one of them counts as not skipping.
    return has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER");
}

bool isOnCurrentDesktop(QWidget* widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !widget) {
        return true;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto current = cardinal(connection, screen->root, "_NET_CURRENT_DESKTOP");
    const auto desktop =
        cardinal(connection, static_cast<xcb_window_t>(widget->winId()), "_NET_WM_DESKTOP");
    constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
    // Any missing value counts as on the current desktop. With current desktop 2, a window on
    // desktop 2 or on all desktops gives true, and a window on desktop 0 gives false.
    return !current || !desktop || *desktop == kAllDesktops || *desktop == *current;
}

bool hasWindowManager() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return true;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The EWMH window manager check property is read from the root as a WINDOW; its presence
    // counts as a running window manager. Off X11 the result is true.
    return property32(connection, screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)
        .has_value();
}

} // namespace vornterm

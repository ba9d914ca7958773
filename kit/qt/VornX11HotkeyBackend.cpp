// Root-window key grabs through xcb, checked with a round trip, and the event filter that turns
// grabbed key presses into presses of a registration.
#include "kit/qt/VornX11HotkeyBackend.h"

#include "kit/hotkey/VornHotkeyKeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>
#include <xcb/xcb.h>

namespace vornkit::qt {

namespace {

constexpr std::uint32_t kNumLockKeySym = 0xff7f;
// The modifier bits of a key event's state that a grab compares; pointer buttons and the
// keyboard group ride in the same field and are not part of a shortcut.
constexpr std::uint16_t kModifierBits = 0xff;

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Every keycode whose first-level symbols include the key symbol, first column first.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* connection, std::uint32_t keySym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> reply(
        xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, std::uint8_t(count)), nullptr),
        &std::free);
    std::vector<xcb_keycode_t> found;
    if (!reply) {
        return found;
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perKeycode = reply->keysyms_per_keycode;
    for (int column = 0; column < std::min(perKeycode, 2); ++column) {
        for (int i = 0; i < count; ++i) {
            if (symbols[i * perKeycode + column] == keySym) {
                found.push_back(xcb_keycode_t(setup->min_keycode + i));
            }
        }
    }
    return found;
}

// The grab alone and with Caps Lock, Num Lock and both (fewer when Num Lock has no bit).
std::set<std::uint16_t> lockVariants(std::uint16_t numLock) {
    return {0, XCB_MOD_MASK_LOCK, numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
}

} // namespace

std::unique_ptr<VornX11HotkeyBackend> VornX11HotkeyBackend::create() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return nullptr;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        return nullptr;
    }
    return std::unique_ptr<VornX11HotkeyBackend>(
        new VornX11HotkeyBackend(connection, screen->root));
}

VornX11HotkeyBackend::VornX11HotkeyBackend(xcb_connection_t* connection, std::uint32_t root)
    : m_connection(connection)
    , m_root(root) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

VornX11HotkeyBackend::~VornX11HotkeyBackend() {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    for (const auto& entry : m_grabs) {
        ungrab(entry.second);
    }
    xcb_flush(m_connection);
}

void VornX11HotkeyBackend::setHandlers(PressHandler onPress, LossHandler) {
    m_onPress = std::move(onPress);
}

std::uint16_t VornX11HotkeyBackend::numLockMask() const {
    const auto numLockKeycodes = keycodesFor(m_connection, kNumLockKeySym);
    ReplyPtr<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection),
                                       nullptr),
        &std::free);
    if (!reply || numLockKeycodes.empty()) {
        return 0;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int j = 0; j < perModifier; ++j) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + j];
            if (keycode != 0 && std::find(numLockKeycodes.begin(), numLockKeycodes.end(),
                                          keycode) != numLockKeycodes.end()) {
                return std::uint16_t(1u << modifier);
            }
        }
    }
    return 0;
}

bool VornX11HotkeyBackend::registerHotkey(std::uint32_t id,
                                          const VornHotkeyDescriptor& descriptor) {
    const auto key = VornHotkeyKeyMap::key(descriptor.keyCode);
    const auto modifiers = VornHotkeyKeyMap::x11Modifiers(descriptor.carbonModifiers);
    if (!key || !modifiers || m_grabs.contains(id)) {
        return false;
    }
    const auto keycodes = keycodesFor(m_connection, key->keySym);
    if (keycodes.empty()) {
        return false;
    }
    const Grab grab{keycodes.front(), *modifiers, numLockMask(), false};
    for (const auto& entry : m_grabs) {
        // The same client may grab the same combination again; two registrations then share
        // the grabs and both see its presses.
        if (entry.second.keycode == grab.keycode && entry.second.modifiers == grab.modifiers) {
            m_grabs[id] = grab;
            return true;
        }
    }
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : lockVariants(grab.numLock)) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers | variant,
                                               grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    // Each check waits for the server's answer: a grab another client holds is refused with
    // BadAccess here rather than silently never firing.
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        ungrab(grab);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs[id] = grab;
    return true;
}

void VornX11HotkeyBackend::ungrab(const Grab& grab) {
    for (const std::uint16_t variant : lockVariants(grab.numLock)) {
        // Releasing a grab this client does not hold is a no-op on the server.
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | variant);
    }
}

void VornX11HotkeyBackend::unregisterHotkey(std::uint32_t id) {
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end()) {
        return;
    }
    const Grab grab = it->second;
    m_grabs.erase(it);
    for (const auto& entry : m_grabs) {
        if (entry.second.keycode == grab.keycode && entry.second.modifiers == grab.modifiers) {
            return;
        }
    }
    ungrab(grab);
    xcb_flush(m_connection);
}

bool VornX11HotkeyBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || m_grabs.empty()) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Grabs report to the root window; key events for the application's own windows are Qt's.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != m_root) {
        return false;
    }
    bool handled = false;
    std::vector<std::uint32_t> pressed;
    for (auto& [id, grab] : m_grabs) {
        if (grab.keycode != key->detail) {
            continue;
        }
        if (type == XCB_KEY_RELEASE) {
            // The modifiers may have been let go first, so a release matches by key alone.
            handled = handled || grab.down;
            grab.down = false;
            continue;
        }
        const std::uint16_t state =
            key->state & kModifierBits & ~std::uint16_t(XCB_MOD_MASK_LOCK | grab.numLock);
        if (state != grab.modifiers) {
            continue;
        }
        handled = true;
        if (!std::exchange(grab.down, true)) {
            pressed.push_back(id);
        }
    }
    for (const std::uint32_t id : pressed) {
        if (m_onPress) {
            m_onPress(id);
        }
    }
    return handled;
}

} // namespace vornkit::qt

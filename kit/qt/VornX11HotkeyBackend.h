// Global shortcuts on X11: key grabs on the root window, their presses read from Qt's xcb
// event stream.
#pragma once

#include "kit/hotkey/VornHotkeyBackend.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>
#include <memory>

struct xcb_connection_t;

namespace vornkit::qt {

// UI thread only. Each shortcut is grabbed four times, alone and with Caps Lock, Num Lock and
// both, because X matches a grab's modifiers exactly.
class VornX11HotkeyBackend final : public VornHotkeyBackend, public QAbstractNativeEventFilter {
public:
    // Null unless the application runs on an X server (the xcb platform).
    static std::unique_ptr<VornX11HotkeyBackend> create();
    ~VornX11HotkeyBackend() override;

    void setHandlers(PressHandler onPress, LossHandler onLoss) override;
    // Refused when another client holds any of the four grabs (the server answers BadAccess);
    // the grabs already taken are then released.
    bool registerHotkey(std::uint32_t id, const VornHotkeyDescriptor& descriptor) override;
    void unregisterHotkey(std::uint32_t id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        // The Num Lock bit when the grab was taken; with Caps Lock, ignored in key events.
        std::uint16_t numLock = 0;
        // Held down: the key's auto-repeat presses are not new presses.
        bool down = false;
    };

    VornX11HotkeyBackend(xcb_connection_t* connection, std::uint32_t root);
    std::uint16_t numLockMask() const;
    void ungrab(const Grab& grab);

    xcb_connection_t* m_connection;
    std::uint32_t m_root;
    std::map<std::uint32_t, Grab> m_grabs;
    PressHandler m_onPress;
};

} // namespace vornkit::qt

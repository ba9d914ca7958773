// Turns a key press (Qt key code, modifiers and the layout's text) into the bytes a terminal
// application expects, and recognises the canvas's Ctrl+Shift shortcuts.
#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <string>

namespace vornterm {

// What a Ctrl+Shift shortcut of the canvas asks for.
enum class TerminalCanvasShortcut { copy, paste, clear, zoomIn, zoomOut, resetZoom };

struct TerminalKeyTranslator {
    // Nothing for keys that produce no input (bare modifiers, dead keys, unknown keys).
    static std::optional<std::string> translate(int key, Qt::KeyboardModifiers modifiers,
                                                const QString& text, bool applicationCursorKeys);
    // The shortcut a key names while Control and Shift are held without Alt or Meta, whatever
    // else is on (Caps Lock, keypad); such a key never becomes input, even when not handled.
    static std::optional<TerminalCanvasShortcut> shortcutKey(int key,
                                                             Qt::KeyboardModifiers modifiers);
    // The shortcut to perform: only when Control and Shift are the only modifiers held, so not
    // with Caps Lock on nor for keypad keys.
    static std::optional<TerminalCanvasShortcut> shortcut(int key, Qt::KeyboardModifiers modifiers,
                                                          bool capsLock);
    // Whether Caps Lock is on, from a key event's native modifier state, which Qt does not
    // decode: the X11 state on xcb and the xkb modifier mask on Wayland both carry Lock as 0x2.
    // Other platforms report it as off.
    static bool capsLockOn(quint32 nativeModifiers, QStringView platformName);
};

} // namespace vornterm

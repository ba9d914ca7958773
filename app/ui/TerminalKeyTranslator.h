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
    // Only when Control and Shift are the only modifiers held.
    static std::optional<TerminalCanvasShortcut> shortcut(int key, Qt::KeyboardModifiers modifiers);
};

} // namespace vornterm

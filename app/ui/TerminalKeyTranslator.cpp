// Key translation for the terminal canvas.
#include "app/ui/TerminalKeyTranslator.h"

namespace vornterm {

namespace {

constexpr char kEsc = '\x1b';

std::string csi(const std::string& body) {
    return std::string(1, kEsc) + "[" + body;
}

// The character the table of control codes looks up, from the physical key.
std::optional<char> controlCode(int key) {
    // Relies on Qt's letter key codes being consecutive: Key_A gives 0x01, Key_C gives 0x03 and
    // Key_Z gives 0x1A, whatever text the layout reports.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return char(0x01 + (key - Qt::Key_A));
    }
    // Punctuation supplies the remaining control codes, 0x00 and 0x1B to 0x1F. The shifted symbol
    // of each key maps the same way, because with Shift held the layout may report that symbol
    // instead.
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At:
        return '\0';
    case Qt::Key_BracketLeft:
        return kEsc;
    case Qt::Key_Backslash:
        return '\x1c';
    case Qt::Key_BracketRight:
        return '\x1d';
    case Qt::Key_6:
    case Qt::Key_AsciiCircum:
        return '\x1e';
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return '\x1f';
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> TerminalKeyTranslator::translate(int key,
                                                            Qt::KeyboardModifiers modifiers,
                                                            const QString& text,
                                                            bool applicationCursorKeys) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool any = shift || alt || control;
    // The xterm modifier parameter is 1 plus Shift=1, Alt=2, Control=4. For example, Control+Shift
    // gives 6, so Control+Shift+Up becomes ESC [1;6A.
    const std::string m = std::to_string(1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (control ? 4 : 0));

    // Without modifiers, cursor keys use ESC O when the program asked for application cursor keys
    // and ESC [ otherwise. Any modifier forces the CSI form with the parameter.
    const auto cursorKey = [&](char final) -> std::string {
        if (!any) {
            return std::string(1, kEsc) + (applicationCursorKeys ? "O" : "[") + final;
        }
        return csi("1;" + m + final);
    };
    // With only Alt held, Left and Right send ESC b and ESC f instead of a modified cursor
    // sequence.
    const auto altOnly = alt && !shift && !control;

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return std::string("\r");
    case Qt::Key_Tab:
        // Shift+Tab sends the same CSI Z as Backtab.
        return shift ? csi("Z") : std::string("\t");
    case Qt::Key_Backtab:
        return csi("Z");
    case Qt::Key_Backspace:
        return alt ? std::string{kEsc, '\x7f'} : std::string("\x7f");
    case Qt::Key_Escape:
        return std::string(1, kEsc);
    // Function keys, PageUp and PageDown ignore modifiers. F1 to F4 use ESC O, and F5 to F12 use
    // CSI codes that skip 16 and 22.
    case Qt::Key_F1:
        return std::string(1, kEsc) + "OP";
    case Qt::Key_F2:
        return std::string(1, kEsc) + "OQ";
    case Qt::Key_F3:
        return std::string(1, kEsc) + "OR";
    case Qt::Key_F4:
        return std::string(1, kEsc) + "OS";
    case Qt::Key_F5:
        return csi("15~");
    case Qt::Key_F6:
        return csi("17~");
    case Qt::Key_F7:
        return csi("18~");
    case Qt::Key_F8:
        return csi("19~");
    case Qt::Key_F9:
        return csi("20~");
    case Qt::Key_F10:
        return csi("21~");
    case Qt::Key_F11:
        return csi("23~");
    case Qt::Key_F12:
        return csi("24~");
    case Qt::Key_Home:
        return any ? csi("1;" + m + "H") : csi("H");
    case Qt::Key_End:
        return any ? csi("1;" + m + "F") : csi("F");
    case Qt::Key_PageUp:
        return csi("5~");
    case Qt::Key_PageDown:
        return csi("6~");
    case Qt::Key_Delete:
        return any ? csi("3;" + m + "~") : csi("3~");
    case Qt::Key_Up:
        return cursorKey('A');
    case Qt::Key_Down:
        return cursorKey('B');
    case Qt::Key_Right:
        return altOnly ? std::string{kEsc, 'f'} : cursorKey('C');
    case Qt::Key_Left:
        return altOnly ? std::string{kEsc, 'b'} : cursorKey('D');
    default:
        break;
    }

    // With Control held, a control code wins over the layout's text. Keys without one, such as
    // Ctrl+1, fall back to the text.
    std::string bytes;
    if (control) {
        if (const auto code = controlCode(key)) {
            bytes = std::string(1, *code);
        }
    }
    if (bytes.empty()) {
        bytes = text.toStdString();
    }
    // Empty text at this point (a bare modifier or dead key) produces no input.
    if (bytes.empty()) {
        return std::nullopt;
    }
    // Alt is the meta key: ESC before what the key produced.
    return alt ? std::string(1, kEsc) + bytes : bytes;
}

std::optional<TerminalCanvasShortcut>
TerminalKeyTranslator::shortcutKey(int key, Qt::KeyboardModifiers modifiers) {
    // Only these four modifiers count, so Keypad or other flags cannot stop a match. The exact
    // comparison rejects Ctrl+Shift+Alt.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return std::nullopt;
    }
    switch (key) {
    case Qt::Key_C:
        return TerminalCanvasShortcut::copy;
    case Qt::Key_V:
        return TerminalCanvasShortcut::paste;
    case Qt::Key_K:
        return TerminalCanvasShortcut::clear;
    // With Shift held the layout may report the shifted symbol of the same key.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return TerminalCanvasShortcut::zoomIn;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return TerminalCanvasShortcut::zoomOut;
    case Qt::Key_0:
    case Qt::Key_ParenRight:
        return TerminalCanvasShortcut::resetZoom;
    default:
        return std::nullopt;
    }
}

std::optional<TerminalCanvasShortcut>
TerminalKeyTranslator::shortcut(int key, Qt::KeyboardModifiers modifiers, bool capsLock) {
    // Caps Lock or a keypad key blocks the shortcut even though shortcutKey would still name it.
    if (capsLock || (modifiers & Qt::KeypadModifier)) {
        return std::nullopt;
    }
    return shortcutKey(key, modifiers);
}

bool TerminalKeyTranslator::capsLockOn(quint32 nativeModifiers, QStringView platformName) {
    constexpr quint32 kLockMask = 0x2;
    // "xcb" must match exactly, while any name starting with "wayland", such as "wayland-egl",
    // decodes.
    const bool decodes = platformName == u"xcb" || platformName.startsWith(u"wayland");
    return decodes && (nativeModifiers & kLockMask) != 0;
}

} // namespace vornterm

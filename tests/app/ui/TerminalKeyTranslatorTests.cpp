// The key-translation table in its Linux form, and the Ctrl+Shift shortcuts.
#include "app/ui/TerminalKeyTranslator.h"

#include <gtest/gtest.h>

namespace vornterm {
namespace {

// One row of the translation table. The expected bytes are what the shell receives, and nullopt
// means the key sends nothing at all, as for a dead key, a bare modifier or a key with neither a
// table entry nor text.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The text the platform attached to the key. Several rows leave it empty, so the bytes must
    // come from the key code and modifiers alone, as with ctrl backslash giving 0x1c.
    QString text;
    // Application cursor mode changes an unmodified arrow from the CSI form to the SS3 form, so up
    // gives ESC O A. A modified arrow keeps the CSI form in either mode, as the two shift up rows
    // show.
    bool applicationCursorKeys;
    std::optional<std::string> expected;
};

// Short names so each row of the table stays readable; they combine with |, as in kCtrl | kAlt.
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// A modifier parameter in the CSI rows is 1 plus shift 1, alt 2 and ctrl 4. So shift home gives 2,
// alt delete gives 3, alt shift left gives 1+1+2=4, ctrl end gives 5 and ctrl alt up gives
// 1+2+4=7. F1 to F4 use the SS3 form and drop Shift, and F12 drops Ctrl. Alt alone on left or
// right sends ESC b or ESC f, while any other key with Alt is its text prefixed with ESC.
TEST(TerminalKeyTranslator, TranslatesTheTable) {
    const std::vector<KeyCase> cases = {
        {"return", Qt::Key_Return, kNone, "\r", false, "\r"},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", false, "\r"},
        {"tab", Qt::Key_Tab, kNone, "\t", false, "\t"},
        {"shift tab", Qt::Key_Backtab, kShift, "", false, "\x1b[Z"},
        {"backspace", Qt::Key_Backspace, kNone, "\x7f", false, "\x7f"},
        {"alt backspace", Qt::Key_Backspace, kAlt, "", false, "\x1b\x7f"},
        {"escape", Qt::Key_Escape, kNone, "\x1b", false, "\x1b"},
        {"f1", Qt::Key_F1, kNone, "", false, "\x1bOP"},
        {"f4 shifted", Qt::Key_F4, kShift, "", false, "\x1bOS"},
        {"f5", Qt::Key_F5, kNone, "", false, "\x1b[15~"},
        {"f11", Qt::Key_F11, kNone, "", false, "\x1b[23~"},
        {"f12", Qt::Key_F12, kCtrl, "", false, "\x1b[24~"},
        {"home", Qt::Key_Home, kNone, "", false, "\x1b[H"},
        {"shift home", Qt::Key_Home, kShift, "", false, "\x1b[1;2H"},
        {"ctrl end", Qt::Key_End, kCtrl, "", false, "\x1b[1;5F"},
        {"page up", Qt::Key_PageUp, kNone, "", false, "\x1b[5~"},
        {"page down ctrl", Qt::Key_PageDown, kCtrl, "", false, "\x1b[6~"},
        {"forward delete", Qt::Key_Delete, kNone, "", false, "\x1b[3~"},
        {"alt forward delete", Qt::Key_Delete, kAlt, "", false, "\x1b[3;3~"},
        {"up", Qt::Key_Up, kNone, "", false, "\x1b[A"},
        {"up application mode", Qt::Key_Up, kNone, "", true, "\x1bOA"},
        {"shift up", Qt::Key_Up, kShift, "", false, "\x1b[1;2A"},
        {"shift up application mode", Qt::Key_Up, kShift, "", true, "\x1b[1;2A"},
        {"ctrl alt up", Qt::Key_Up, kCtrl | kAlt, "", false, "\x1b[1;7A"},
        {"down application mode", Qt::Key_Down, kNone, "", true, "\x1bOB"},
        {"alt left", Qt::Key_Left, kAlt, "", false,
         "\x1b"
         "b"},
        {"alt right", Qt::Key_Right, kAlt, "", false,
         "\x1b"
         "f"},
        {"alt shift left", Qt::Key_Left, kAlt | kShift, "", false, "\x1b[1;4D"},
        {"ctrl right", Qt::Key_Right, kCtrl, "", false, "\x1b[1;5C"},
        {"ctrl c", Qt::Key_C, kCtrl, "\x03", false, "\x03"},
        {"ctrl shift a", Qt::Key_A, kCtrl | kShift, "\x01", false, "\x01"},
        {"ctrl bracket", Qt::Key_BracketLeft, kCtrl, "\x1b", false, "\x1b"},
        {"ctrl space", Qt::Key_Space, kCtrl, " ", false, std::string(1, '\0')},
        {"ctrl at", Qt::Key_At, kCtrl | kShift, "", false, std::string(1, '\0')},
        {"ctrl backslash", Qt::Key_Backslash, kCtrl, "", false, "\x1c"},
        {"ctrl bracket right", Qt::Key_BracketRight, kCtrl, "", false, "\x1d"},
        {"ctrl 6", Qt::Key_6, kCtrl, "", false, "\x1e"},
        {"ctrl minus", Qt::Key_Minus, kCtrl, "", false, "\x1f"},
        {"ctrl slash sends the layout's text", Qt::Key_Slash, kCtrl, "/", false, "/"},
        {"plain letter", Qt::Key_A, kNone, "a", false, "a"},
        {"shifted letter", Qt::Key_A, kShift, "A", false, "A"},
        {"non-ascii letter", Qt::Key_Odiaeresis, kNone, QString::fromUtf8("ö"), false, "ö"},
        {"alt is meta", Qt::Key_F, kAlt, "f", false,
         "\x1b"
         "f"},
        {"alt dot", Qt::Key_Period, kAlt, ".", false, "\x1b."},
        {"dead key", Qt::Key_Dead_Acute, kNone, "", false, std::nullopt},
        {"bare modifier", Qt::Key_Shift, kShift, "", false, std::nullopt},
        {"unknown key without text", Qt::Key_Insert, kNone, "", false, std::nullopt},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest, and the case name labels
    // each failure.
    for (const KeyCase& c : cases) {
        EXPECT_EQ(
            TerminalKeyTranslator::translate(c.key, c.modifiers, c.text, c.applicationCursorKeys),
            c.expected)
            << c.name;
    }
}

TEST(TerminalKeyTranslator, PerformsShortcutsOnlyWhenCtrlShiftAreTheOnlyModifiers) {
    using S = TerminalCanvasShortcut;
    // The shortcut modifiers. Each row below adds or drops one modifier to show that any extra
    // modifier, or Ctrl alone, cancels the shortcut.
    const Qt::KeyboardModifiers command = kCtrl | kShift;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // With Caps Lock on no shortcut is performed, yet the key is still withheld from the
        // shell, so these rows expect nullopt for performed but true for isShortcutKey.
        bool capsLock;
        std::optional<S> performed;
        bool isShortcutKey; // never typed as input, even when not performed
    };
    const std::vector<Case> cases = {
        {"copy", Qt::Key_C, command, false, S::copy, true},
        {"paste", Qt::Key_V, command, false, S::paste, true},
        {"clear", Qt::Key_K, command, false, S::clear, true},
        {"zoom in with plus", Qt::Key_Plus, command, false, S::zoomIn, true},
        {"zoom in with equal", Qt::Key_Equal, command, false, S::zoomIn, true},
        {"zoom out with minus", Qt::Key_Minus, command, false, S::zoomOut, true},
        {"zoom out with underscore", Qt::Key_Underscore, command, false, S::zoomOut, true},
        {"reset with zero", Qt::Key_0, command, false, S::resetZoom, true},
        {"reset with paren", Qt::Key_ParenRight, command, false, S::resetZoom, true},
        {"caps lock: zoom in", Qt::Key_Plus, command, true, std::nullopt, true},
        {"caps lock: zoom out", Qt::Key_Minus, command, true, std::nullopt, true},
        {"caps lock: reset", Qt::Key_0, command, true, std::nullopt, true},
        {"caps lock: copy", Qt::Key_C, command, true, std::nullopt, true},
        {"keypad plus", Qt::Key_Plus, command | Qt::KeypadModifier, false, std::nullopt, true},
        {"unknown key", Qt::Key_T, command, false, std::nullopt, false},
        {"plain ctrl c is the shell's interrupt", Qt::Key_C, kCtrl, false, std::nullopt, false},
        {"with alt", Qt::Key_C, command | kAlt, false, std::nullopt, false},
        {"with meta", Qt::Key_Plus, command | Qt::MetaModifier, false, std::nullopt, false},
    };
    // shortcut decides whether the action runs and takes the Caps Lock state. shortcutKey has no
    // Caps Lock argument and only decides whether the key is kept from the shell. That is why the
    // caps lock rows and the keypad plus row differ between the two checks.
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalKeyTranslator::shortcut(c.key, c.modifiers, c.capsLock), c.performed)
            << c.name;
        EXPECT_EQ(TerminalKeyTranslator::shortcutKey(c.key, c.modifiers).has_value(),
                  c.isShortcutKey)
            << c.name;
    }
}

// Caps Lock comes from the raw native modifier bits, and only the xcb and wayland platform names
// read them. Offscreen and minimal report it off even with the same 0x2 bit set.
TEST(TerminalKeyTranslator, ReadsCapsLockFromTheNativeStateOfX11AndWayland) {
    struct Case {
        quint32 nativeModifiers;
        const char* platform;
        bool capsLock;
    };
    // On xcb, bit 0x2 alone decides the result: it is on when combined with 0x4 and 0x1, off for
    // those two without it, and off for 0x10. wayland-egl reads the bit the same way as wayland.
    const std::vector<Case> cases = {
        {0x2, "xcb", true},        {0x2 | 0x4 | 0x1, "xcb", true}, {0x4 | 0x1, "xcb", false},
        {0x10, "xcb", false}, // Num Lock
        {0x2, "wayland", true},    {0x2, "wayland-egl", true},     {0x0, "wayland", false},
        {0x2, "offscreen", false}, {0x2, "minimal", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            TerminalKeyTranslator::capsLockOn(c.nativeModifiers, QString::fromLatin1(c.platform)),
            c.capsLock)
            << c.platform << " " << c.nativeModifiers;
    }
}

} // namespace
} // namespace vornterm

// Modes a program sets that the view acts on: which mouse events it wants reported and how, focus
// reports, and what the wheel does on the alternate screen.
#pragma once

#include <cstdint>

namespace vornterm {

// Which mouse events are reported (DEC private modes 9, 1000, 1002, 1003; setting one replaces
// the other, resetting any of them turns reports off).
enum class TerminalMouseTracking : std::uint8_t {
    off,
    x10,         // 9: button presses only, no modifiers
    normal,      // 1000: presses and releases
    buttonEvent, // 1002: also motion while a button is held
    anyEvent,    // 1003: also motion without a button
};

// How a mouse report is written (modes 1006 and 1015; the one set last is in force).
enum class TerminalMouseEncoding : std::uint8_t {
    x10,   // CSI M followed by three bytes of value + 32
    sgr,   // 1006: CSI < b ; x ; y M (press) or m (release)
    urxvt, // 1015: CSI b + 32 ; x ; y M
};

struct TerminalModes {
    TerminalMouseTracking mouseTracking = TerminalMouseTracking::off;
    TerminalMouseEncoding mouseEncoding = TerminalMouseEncoding::x10;
    bool focusEvents = false;    // 1004: CSI I on focus in, CSI O on focus out
    bool alternateScroll = true; // 1007: the wheel sends cursor keys on the alternate screen
    bool autoWrap = true;        // 7: printing past the last column wraps
    bool originMode = false;     // 6: cursor rows count from the scroll region's top
    bool insertMode = false;     // CSI 4 h: printing shifts the rest of the row right

    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

} // namespace vornterm

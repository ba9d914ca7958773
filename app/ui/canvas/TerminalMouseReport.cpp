// Mouse report encoding.
#include "app/ui/canvas/TerminalMouseReport.h"

namespace vornterm::TerminalMouseReport {

// Reports whether a tracking mode sends an event of this kind; button-event mode sends motion only
// while a button is held, and any-event mode sends every event.
bool wants(Tracking tracking, Kind kind, bool buttonHeld) {
    switch (tracking) {
    case Tracking::off:
        return false;
    case Tracking::x10:
        return kind == Kind::press;
    case Tracking::normal:
        return kind != Kind::motion;
    case Tracking::buttonEvent:
        return kind != Kind::motion || buttonHeld;
    case Tracking::anyEvent:
        return true;
    }
    return false;
}

std::optional<std::string> encode(Tracking tracking, Encoding encoding, Kind kind, int button,
                                  Qt::KeyboardModifiers modifiers, int col, int row) {
    const bool wheel = button >= kWheelUp;
    // The held flag is any button other than kNoButton, and wheel buttons report only their press,
    // never a release or motion.
    if (!wants(tracking, kind, button != kNoButton) || (wheel && kind != Kind::press)) {
        return std::nullopt;
    }
    int code = button;
    if (kind == Kind::motion) {
        code += 32;
    }
    // Mode 9 reports carry no modifiers.
    if (tracking != Tracking::x10) {
        // Modifier bits add up, so Shift with Control on a code of 0 gives 20.
        if (modifiers & Qt::ShiftModifier) {
            code += 4;
        }
        if (modifiers & Qt::AltModifier) {
            code += 8;
        }
        if (modifiers & Qt::ControlModifier) {
            code += 16;
        }
    }
    // Reports count cells from 1, so the top left cell is sent as 1;1.
    const int x = col + 1;
    const int y = row + 1;
    switch (encoding) {
    case Encoding::sgr:
        return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x) + ";" + std::to_string(y) +
               (kind == Kind::release ? "m" : "M");
    case Encoding::urxvt:
        if (kind == Kind::release) {
            // Unlike SGR, this form does not say which button was released, and the code is sent
            // in decimal plus 32.
            code = (code & ~3) | kNoButton;
        }
        return "\x1b[" + std::to_string(code + 32) + ";" + std::to_string(x) + ";" +
               std::to_string(y) + "M";
    case Encoding::classic:
        break;
    }
    if (kind == Kind::release) {
        code = (code & ~3) | kNoButton; // the classic form does not say which button went up
    }
    // Each value travels as one byte plus 32: positions past 223 cannot be sent.
    if (x > 223 || y > 223) {
        return std::nullopt;
    }
    std::string report = "\x1b[M";
    // For the top left cell, both position bytes are 33.
    report.push_back(char(32 + code));
    report.push_back(char(32 + x));
    report.push_back(char(32 + y));
    return report;
}

} // namespace vornterm::TerminalMouseReport

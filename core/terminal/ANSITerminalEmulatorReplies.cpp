// What the terminal answers: device status and cursor position, device attributes, mode reports
// and the checksum of a rectangle of cells. Answers are queued; the session writes them to the
// child in order with the user's input.
#include "core/terminal/ANSITerminalEmulator.h"

#include <algorithm>
#include <cstdio>

namespace vornterm {
namespace {

// A VT220 with ANSI colour.
constexpr std::string_view kPrimaryAttributes = "\x1b[?62;22c";
// Terminal type 1, firmware version 10, no cartridge.
constexpr std::string_view kSecondaryAttributes = "\x1b[>1;10;0c";

} // namespace

void ANSITerminalEmulator::reply(std::string_view bytes) {
    if (m_replies.size() + bytes.size() <= kMaxReplyBytes) {
        m_replies.append(bytes);
    }
}

// CSI 5 n, CSI 6 n, CSI ? 6 n.
void ANSITerminalEmulator::deviceStatusReport(std::int64_t request, bool dec) {
    if (request == 5 && !dec) {
        reply("\x1b[0n");
        return;
    }
    if (request != 6) {
        return;
    }
    const int row = m_modes.originMode ? m_cursorRow - m_scrollTop : m_cursorRow;
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "\x1b[%s%d;%dR", dec ? "?" : "", row + 1, m_cursorCol + 1);
    reply(std::string_view(text, std::size_t(length)));
}

void ANSITerminalEmulator::primaryDeviceAttributes() {
    reply(kPrimaryAttributes);
}

void ANSITerminalEmulator::secondaryDeviceAttributes() {
    reply(kSecondaryAttributes);
}

// CSI ? Ps $ p and CSI Ps $ p: 1 set, 2 reset, 0 not recognised; 4 for a mode that is
// permanently reset.
void ANSITerminalEmulator::reportMode(std::int64_t mode, bool dec) {
    int state = 0;
    const auto flag = [](bool on) { return on ? 1 : 2; };
    if (dec) {
        switch (mode) {
        case 1:
            state = flag(m_applicationCursorKeys);
            break;
        case 6:
            state = flag(m_modes.originMode);
            break;
        case 7:
            state = flag(m_modes.autoWrap);
            break;
        case 9:
            state = flag(m_modes.mouseTracking == TerminalMouseTracking::x10);
            break;
        case 25:
            state = flag(m_cursorVisible);
            break;
        case 47:
        case 1047:
        case 1049:
            state = flag(m_isAlternateScreen);
            break;
        case 1000:
            state = flag(m_modes.mouseTracking == TerminalMouseTracking::normal);
            break;
        case 1002:
            state = flag(m_modes.mouseTracking == TerminalMouseTracking::buttonEvent);
            break;
        case 1003:
            state = flag(m_modes.mouseTracking == TerminalMouseTracking::anyEvent);
            break;
        case 1004:
            state = flag(m_modes.focusEvents);
            break;
        case 1006:
            state = flag(m_modes.mouseEncoding == TerminalMouseEncoding::sgr);
            break;
        case 1007:
            state = flag(m_modes.alternateScroll);
            break;
        case 1015:
            state = flag(m_modes.mouseEncoding == TerminalMouseEncoding::urxvt);
            break;
        case 2004:
            state = flag(m_bracketedPasteMode);
            break;
        default:
            break;
        }
    } else if (mode == 4) {
        state = flag(m_modes.insertMode);
    } else if (mode == 20) {
        state = 4; // line feed never implies carriage return here
    }
    char text[48];
    const int length = std::snprintf(text, sizeof text, "\x1b[%s%lld;%d$y", dec ? "?" : "",
                                     static_cast<long long>(mode), state);
    reply(std::string_view(text, std::size_t(length)));
}

// CSI Pid ; Pp ; Pt ; Pl ; Pb ; Pr * y — DCS Pid ! ~ xxxx ST. The checksum adds up the cells'
// characters (a blank counts as a space, the right half of a wide character as nothing) and
// their bold, blink, inverse and underline flags, and is reported negated in 16 bits.
void ANSITerminalEmulator::reportRectangleChecksum(const std::vector<std::int64_t>& params) {
    const auto at = [&](std::size_t i, std::int64_t fallback) {
        return i < params.size() && params[i] > 0 ? params[i] : fallback;
    };
    const std::int64_t id = params.empty() ? 0 : std::max<std::int64_t>(params[0], 0);
    const int base = m_modes.originMode ? m_scrollTop : 0;
    const int lastRow = m_modes.originMode ? m_scrollBottom : m_rows - 1;
    const int top = int(std::min<std::int64_t>(base + at(2, 1) - 1, lastRow));
    const int left = int(std::min<std::int64_t>(at(3, 1) - 1, m_cols - 1));
    const int bottom = int(std::min<std::int64_t>(base + at(4, m_rows) - 1, lastRow));
    const int right = int(std::min<std::int64_t>(at(5, m_cols) - 1, m_cols - 1));
    std::uint32_t sum = 0;
    for (int r = top; r <= bottom; ++r) {
        const TerminalRowView row = gridRow(r).view();
        for (int c = left; c <= right; ++c) {
            if (row.isContinuation(c)) {
                continue;
            }
            sum += std::uint32_t(row.scalar(c));
            const TerminalCellAttributes& a = row.attributes(c);
            sum += (a.underline ? 0x10u : 0u) + (a.inverse ? 0x20u : 0u) + (a.bold ? 0x80u : 0u);
        }
    }
    char text[48];
    const int length = std::snprintf(text, sizeof text, "\x1bP%lld!~%04X\x1b\\",
                                     static_cast<long long>(id), unsigned(-sum & 0xFFFFu));
    reply(std::string_view(text, std::size_t(length)));
}

// CSI ! p — soft reset: modes, rendition, character sets, the scroll region and the saved
// cursor go back to their defaults; the screen stays.
void ANSITerminalEmulator::softReset() {
    m_cursorVisible = true;
    m_modes.originMode = false;
    m_modes.autoWrap = true;
    m_modes.insertMode = false;
    m_applicationCursorKeys = false;
    m_graphics = {};
    m_shiftOut = false;
    updatePrintPath();
    m_currentAttributes = TerminalCellAttributes::defaultAttributes();
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    m_savedCursor.reset();
    m_pendingWrap = false;
}

} // namespace vornterm

// Control sequences (CSI … final): cursor movement, erasing, insertion and deletion, scrolling,
// the scroll region, cursor save/restore and the DEC private modes.
#include "core/terminal/ANSITerminalEmulator.h"
#include "core/terminal/TerminalControlParameters.h"
#include "core/terminal/TerminalRendition.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace vornterm {
namespace {

// Final bytes of the control sequences the emulator carries out.
constexpr char32_t kInsertCharacters = U'@';   // CSI Ps @
constexpr char32_t kCursorUp = U'A';           // CSI Ps A
constexpr char32_t kCursorDown = U'B';         // CSI Ps B
constexpr char32_t kCursorForward = U'C';      // CSI Ps C
constexpr char32_t kCursorBack = U'D';         // CSI Ps D
constexpr char32_t kCursorNextLine = U'E';     // CSI Ps E
constexpr char32_t kCursorPreviousLine = U'F'; // CSI Ps F
constexpr char32_t kCursorColumn = U'G';       // CSI Ps G
constexpr char32_t kCursorColumnGrave = U'`';  // CSI Ps `
constexpr char32_t kCursorPosition = U'H';     // CSI Ps ; Ps H
constexpr char32_t kCursorPositionF = U'f';    // CSI Ps ; Ps f
constexpr char32_t kEraseInDisplay = U'J';     // CSI Ps J
constexpr char32_t kEraseInLine = U'K';        // CSI Ps K
constexpr char32_t kInsertLines = U'L';        // CSI Ps L
constexpr char32_t kDeleteLines = U'M';        // CSI Ps M
constexpr char32_t kDeleteCharacters = U'P';   // CSI Ps P
constexpr char32_t kScrollUp = U'S';           // CSI Ps S
constexpr char32_t kScrollDown = U'T';         // CSI Ps T
constexpr char32_t kEraseCharacters = U'X';    // CSI Ps X
constexpr char32_t kLinePosition = U'd';       // CSI Ps d
constexpr char32_t kSelectRendition = U'm';    // CSI Pm m
constexpr char32_t kSetScrollRegion = U'r';    // CSI Ps ; Ps r
constexpr char32_t kSaveCursor = U's';         // CSI s
constexpr char32_t kRestoreCursor = U'u';      // CSI u
constexpr char32_t kRepeat = U'b';             // CSI Ps b
constexpr char32_t kTabForward = U'I';         // CSI Ps I
constexpr char32_t kTabBackward = U'Z';        // CSI Ps Z
constexpr char32_t kClearTabStops = U'g';      // CSI Ps g
constexpr char32_t kSetMode = U'h';            // CSI ? Pm h
constexpr char32_t kResetMode = U'l';          // CSI ? Pm l

constexpr std::int64_t kModeInsert = 4; // CSI 4 h, not private
constexpr std::int64_t kModeApplicationCursorKeys = 1;
constexpr std::int64_t kModeOrigin = 6;
constexpr std::int64_t kModeAutoWrap = 7;
constexpr std::int64_t kModeCursorVisible = 25;
constexpr std::int64_t kModeAlternateScreen = 47;
constexpr std::int64_t kModeAlternateScreen1047 = 1047;
constexpr std::int64_t kModeAlternateScreenSaveCursor = 1049;
constexpr std::int64_t kModeBracketedPaste = 2004;
constexpr std::int64_t kModeMouseX10 = 9;
constexpr std::int64_t kModeMouseNormal = 1000;
constexpr std::int64_t kModeMouseButtonEvent = 1002;
constexpr std::int64_t kModeMouseAnyEvent = 1003;
constexpr std::int64_t kModeFocusEvents = 1004;
constexpr std::int64_t kModeAlternateScroll = 1007;
constexpr std::int64_t kModeMouseSgr = 1006;
constexpr std::int64_t kModeMouseUrxvt = 1015;

// The mode of ED and EL: the first parameter, absent as 0 (no count rule).
std::int64_t modeParameter(const detail::ControlParameters& params) {
    return params[0].value_or(0);
}

} // namespace

void ANSITerminalEmulator::csiDispatchAscii(char final, std::string_view text) {
    // Colour changes come between nearly every word of coloured output: read them straight from
    // the bytes. Everything else takes the general path.
    const bool marked = !text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '=');
    if (char32_t(final) == kSelectRendition && !marked) {
        applyRenditionInPlace(text, m_currentAttributes);
        return;
    }
    std::array<char32_t, TerminalParser::kMaxCsiChars> wide;
    std::copy(text.begin(), text.end(), wide.begin());
    csiDispatch(char32_t(final), std::u32string_view(wide.data(), text.size()));
}

void ANSITerminalEmulator::csiDispatch(char32_t final, std::u32string_view text) {
    const auto number = [](std::u32string_view piece) {
        return piece.empty() ? std::optional<std::int64_t>(0) : detail::parseDecimal(piece);
    };
    const bool modeRequest = final == U'p' && !text.empty() && text.back() == U'$';
    if (!text.empty() && text.front() == U'?') {
        if (modeRequest) {
            if (const auto mode = number(text.substr(1, text.size() - 2))) {
                reportMode(*mode, true);
            }
        } else if (final == U'n') {
            if (const auto request = number(text.substr(1))) {
                deviceStatusReport(*request, true);
            }
        } else {
            setPrivateModes(final, text.substr(1));
        }
        return;
    }
    if (!text.empty() && text.front() == U'>') {
        const auto which = number(text.substr(1));
        if (final == U'c' && which && *which == 0) {
            secondaryDeviceAttributes();
        }
        return;
    }
    if (text == U"!" && final == U'p') {
        softReset();
        return;
    }
    // Tertiary device attributes and the other marked sequences.
    if (!text.empty() && (text.front() == U'!' || text.front() == U'=')) {
        return;
    }
    if (modeRequest) {
        if (const auto mode = number(text.substr(0, text.size() - 1))) {
            reportMode(*mode, false);
        }
        return;
    }
    if (final == U'y' && !text.empty() && text.back() == U'*') {
        std::vector<std::int64_t> params;
        std::u32string_view rest = text.substr(0, text.size() - 1);
        while (true) {
            const std::size_t end = std::min(rest.find(U';'), rest.size());
            params.push_back(number(rest.substr(0, end)).value_or(0));
            if (end == rest.size()) {
                break;
            }
            rest = rest.substr(end + 1);
        }
        reportRectangleChecksum(params);
        return;
    }
    if (final == kSelectRendition) {
        applyRenditionInPlace(text, m_currentAttributes);
        return;
    }
    controlSequence(final, detail::splitParameters(text));
}

void ANSITerminalEmulator::controlSequence(char32_t final,
                                           const detail::ControlParameters& params) {
    switch (final) {
    case kInsertCharacters:
        insertCharacters(params.countAt(0));
        break;
    case kCursorUp: {
        m_pendingWrap = false;
        const int limit = m_cursorRow >= m_scrollTop ? m_scrollTop : 0;
        m_cursorRow = std::max(m_cursorRow - params.countAt(0), limit);
        break;
    }
    case kCursorDown: {
        m_pendingWrap = false;
        const int limit = m_cursorRow <= m_scrollBottom ? m_scrollBottom : m_rows - 1;
        m_cursorRow = std::min(m_cursorRow + params.countAt(0), limit);
        break;
    }
    case kCursorForward:
        m_pendingWrap = false;
        m_cursorCol = std::min(m_cursorCol + params.countAt(0), m_cols - 1);
        break;
    case kCursorBack:
        m_pendingWrap = false;
        m_cursorCol = std::max(m_cursorCol - params.countAt(0), 0);
        break;
    case kCursorNextLine:
        m_pendingWrap = false;
        m_cursorRow = std::min(m_cursorRow + params.countAt(0), m_rows - 1);
        m_cursorCol = 0;
        break;
    case kCursorPreviousLine:
        m_pendingWrap = false;
        m_cursorRow = std::max(m_cursorRow - params.countAt(0), 0);
        m_cursorCol = 0;
        break;
    case kCursorColumn:
    case kCursorColumnGrave:
        m_pendingWrap = false;
        m_cursorCol = std::min(params.positionAt(0), m_cols - 1);
        break;
    case kCursorPosition:
    case kCursorPositionF:
        moveCursorTo(params.positionAt(0), params.positionAt(1));
        break;
    case kEraseInDisplay:
        eraseInDisplay(modeParameter(params));
        break;
    case kEraseInLine:
        eraseInLine(modeParameter(params));
        break;
    case kInsertLines:
        insertLines(params.countAt(0));
        break;
    case kDeleteLines:
        deleteLines(params.countAt(0));
        break;
    case kDeleteCharacters:
        deleteCharacters(params.countAt(0));
        break;
    case kScrollUp:
        // Lines scrolled out by CSI S are not history.
        scrollUp(params.countAt(0), false);
        break;
    case kScrollDown:
        scrollDown(params.countAt(0));
        break;
    case kEraseCharacters:
        eraseCells(m_cursorRow, m_cursorCol, m_cursorCol + std::min(params.countAt(0), m_cols));
        break;
    case kLinePosition:
        moveCursorTo(params.positionAt(0), m_cursorCol);
        break;
    case kRepeat:
        repeatLastCharacter(params.countAt(0));
        break;
    case kTabForward:
        tabForward(std::min(params.countAt(0), m_cols));
        break;
    case kTabBackward:
        tabBackward(std::min(params.countAt(0), m_cols));
        break;
    case kClearTabStops: {
        const std::int64_t mode = modeParameter(params);
        if (mode == 0) {
            m_tabStops[std::size_t(m_cursorCol)] = 0;
        } else if (mode == 3) {
            std::fill(m_tabStops.begin(), m_tabStops.end(), std::uint8_t(0));
        }
        break;
    }
    case U'n':
        if (params[0]) {
            deviceStatusReport(*params[0], false);
        }
        break;
    case U'c':
        if (params[0].value_or(0) == 0) {
            primaryDeviceAttributes();
        }
        break;
    case kSetMode:
    case kResetMode:
        for (std::size_t i = 0; i < params.count; ++i) {
            if (params[i] == kModeInsert) {
                m_modes.insertMode = final == kSetMode;
                updatePrintPath();
            }
        }
        break;
    case kSetScrollRegion:
        setScrollRegion(params);
        break;
    case kSaveCursor:
        saveCursor();
        break;
    case kRestoreCursor:
        restoreCursor();
        break;
    default:
        // Status reports, device attributes, window operations, tab stops and the rest: the
        // emulator never answers and ignores what it does not carry out.
        break;
    }
}

// CSI ? Pm h / CSI ? Pm l — DEC private modes.
void ANSITerminalEmulator::setPrivateModes(char32_t final, std::u32string_view text) {
    if (final != kSetMode && final != kResetMode) {
        return;
    }
    const bool set = final == kSetMode;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(U';', start), text.size());
        const std::u32string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        const auto mode = detail::parseDecimal(piece);
        if (!mode) {
            continue;
        }
        switch (*mode) {
        case kModeApplicationCursorKeys:
            m_applicationCursorKeys = set;
            break;
        case kModeCursorVisible:
            m_cursorVisible = set;
            break;
        case kModeOrigin:
            m_modes.originMode = set;
            moveCursorTo(0, 0);
            break;
        case kModeAutoWrap:
            m_modes.autoWrap = set;
            if (!set) {
                m_pendingWrap = false;
            }
            updatePrintPath();
            break;
        case kModeAlternateScreen:
        case kModeAlternateScreen1047:
        case kModeAlternateScreenSaveCursor:
            // All three save the primary screen, cursor and rendition on entry.
            if (set) {
                enterAlternateScreen();
            } else {
                leaveAlternateScreen();
            }
            break;
        case kModeBracketedPaste:
            m_bracketedPasteMode = set;
            break;
        case kModeMouseX10:
        case kModeMouseNormal:
        case kModeMouseButtonEvent:
        case kModeMouseAnyEvent:
            setMouseTracking(*mode, set);
            break;
        case kModeMouseSgr:
        case kModeMouseUrxvt: {
            const TerminalMouseEncoding encoding =
                *mode == kModeMouseSgr ? TerminalMouseEncoding::sgr : TerminalMouseEncoding::urxvt;
            if (set) {
                m_modes.mouseEncoding = encoding;
            } else if (m_modes.mouseEncoding == encoding) {
                m_modes.mouseEncoding = TerminalMouseEncoding::x10;
            }
            break;
        }
        case kModeFocusEvents:
            m_modes.focusEvents = set;
            break;
        case kModeAlternateScroll:
            m_modes.alternateScroll = set;
            break;
        default:
            break;
        }
    }
}

void ANSITerminalEmulator::setMouseTracking(std::int64_t mode, bool set) {
    if (!set) {
        m_modes.mouseTracking = TerminalMouseTracking::off;
        return;
    }
    switch (mode) {
    case kModeMouseX10:
        m_modes.mouseTracking = TerminalMouseTracking::x10;
        break;
    case kModeMouseNormal:
        m_modes.mouseTracking = TerminalMouseTracking::normal;
        break;
    case kModeMouseButtonEvent:
        m_modes.mouseTracking = TerminalMouseTracking::buttonEvent;
        break;
    default:
        m_modes.mouseTracking = TerminalMouseTracking::anyEvent;
        break;
    }
}

// CSI Ps J — erase in display.
void ANSITerminalEmulator::eraseInDisplay(std::int64_t mode) {
    switch (mode) {
    case 0:
        eraseCells(m_cursorRow, m_cursorCol, m_cols);
        for (int r = m_cursorRow + 1; r < m_rows; ++r) {
            eraseRow(r);
        }
        break;
    case 1:
        for (int r = 0; r < m_cursorRow; ++r) {
            eraseRow(r);
        }
        eraseCells(m_cursorRow, 0, std::min(m_cursorCol, m_cols - 1) + 1);
        break;
    case 2:
        for (int r = 0; r < m_rows; ++r) {
            eraseRow(r);
        }
        break;
    case 3:
        m_scrollback.clear(m_pool);
        break;
    default:
        break;
    }
}

// CSI Ps K — erase in line.
void ANSITerminalEmulator::eraseInLine(std::int64_t mode) {
    switch (mode) {
    case 0:
        eraseCells(m_cursorRow, m_cursorCol, m_cols);
        break;
    case 1:
        eraseCells(m_cursorRow, 0, std::min(m_cursorCol, m_cols - 1) + 1);
        break;
    case 2:
        eraseRow(m_cursorRow);
        break;
    default:
        break;
    }
}

// CSI Ps L — insert lines at the cursor, inside the scroll region only.
void ANSITerminalEmulator::insertLines(int count) {
    if (m_cursorRow < m_scrollTop || m_cursorRow > m_scrollBottom) {
        return;
    }
    const int k = std::min(count, m_scrollBottom - m_cursorRow + 1);
    normalizeGrid();
    TerminalRowList& grid = mutableGrid();
    const auto at = grid.begin() + m_cursorRow;
    const auto bottom = grid.begin() + m_scrollBottom + 1;
    for (auto it = bottom - k; it != bottom; ++it) {
        discardRow(std::move(*it));
    }
    std::move_backward(at, bottom - k, bottom);
    std::fill(at, at + k, m_blankAlias);
    m_pendingWrap = false;
}

// CSI Ps M — delete lines at the cursor, inside the scroll region only.
void ANSITerminalEmulator::deleteLines(int count) {
    if (m_cursorRow < m_scrollTop || m_cursorRow > m_scrollBottom) {
        return;
    }
    const int k = std::min(count, m_scrollBottom - m_cursorRow + 1);
    normalizeGrid();
    TerminalRowList& grid = mutableGrid();
    const auto at = grid.begin() + m_cursorRow;
    const auto bottom = grid.begin() + m_scrollBottom + 1;
    for (auto it = at; it != at + k; ++it) {
        discardRow(std::move(*it));
    }
    std::move(at + k, bottom, at);
    std::fill(bottom - k, bottom, m_blankAlias);
    m_pendingWrap = false;
}

// CSI Ps @ — insert erase cells at the cursor; the row keeps its width.
void ANSITerminalEmulator::insertCharacters(int count) {
    m_pendingWrap = false;
    const int k = std::min(count, m_cols - m_cursorCol);
    if (k < 1) {
        return;
    }
    TerminalRow& row = mutableRow(m_cursorRow);
    // A wide character split by the insertion, or pushed half off the edge, is blanked.
    row.insertCells(m_cursorCol, k, PackedCell::make(U' ', row.slotFor(eraseAttributes())));
    row.repairWideBoundary(m_cursorCol);
    row.repairWideBoundary(m_cursorCol + k);
    row.repairWideBoundary(m_cols);
}

// CSI Ps P — delete cells at the cursor, erase cells come in at the end of the row.
void ANSITerminalEmulator::deleteCharacters(int count) {
    m_pendingWrap = false;
    const int k = std::min(count, m_cols - m_cursorCol);
    if (k < 1) {
        return;
    }
    TerminalRow& row = mutableRow(m_cursorRow);
    // Deleting either half of a wide character removes the whole character's cells.
    row.deleteCells(m_cursorCol, k, PackedCell::make(U' ', row.slotFor(eraseAttributes())));
    row.repairWideBoundary(m_cursorCol);
}

// CSI Ps ; Ps r — set the scroll region (at least two rows, else the whole screen).
void ANSITerminalEmulator::setScrollRegion(const detail::ControlParameters& params) {
    const int top = params.positionAt(0);
    int bottom = m_rows;
    if (params.count >= 2 && params[1] && *params[1] > 0) {
        bottom = int(std::min<std::int64_t>(*params[1], m_rows));
    }
    bottom = std::min(bottom, m_rows) - 1;
    if (top < bottom) {
        m_scrollTop = top;
        m_scrollBottom = bottom;
    } else {
        m_scrollTop = 0;
        m_scrollBottom = m_rows - 1;
    }
    moveCursorTo(0, 0);
}

} // namespace vornterm

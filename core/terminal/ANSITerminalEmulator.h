// The screen model: turns a child's byte stream into a grid of cells with a cursor, a bounded
// scrollback, the current rendition, a few modes and a window title.
#pragma once

#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalControlParameters.h"
#include "core/terminal/TerminalParser.h"
#include "core/terminal/TerminalRow.h"
#include "core/terminal/TerminalRowPool.h"
#include "core/terminal/TerminalScrollback.h"
#include "core/terminal/TerminalSearchMatch.h"
#include "core/terminal/TerminalSnapshot.h"
#include "core/terminal/TerminalSoleOwner.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornterm {

class ANSITerminalEmulator {
public:
    static constexpr int kMinRows = 2;
    static constexpr int kMinCols = 10;

    ANSITerminalEmulator(int rows, int cols, int maxScrollback);

    // Processes the bytes in order, then increments the revision once. An empty block does
    // nothing.
    void feed(std::span<const std::uint8_t> bytes);
    void feed(std::string_view text);

    TerminalSnapshot snapshot() const;
    void resize(int rows, int cols);
    void reset();
    void clearScrollbackAndScreen();
    void setMaxScrollback(int limit);

    // Text of grid row `row` with trailing spaces removed; empty outside the screen.
    std::string lineText(int row) const;
    static std::string textForRow(TerminalRowView row);
    std::string visibleText() const;
    // Scrollback rows (copies) followed by grid rows: index i is absolute line index i.
    std::vector<std::shared_ptr<const TerminalRow>> allLines() const;
    // Matches by line, then column; at most kMaxSearchMatches of them. `more`, when given, says
    // whether matches past the cap were left out (a find counter shows "10000+").
    static constexpr std::size_t kMaxSearchMatches = 10000;
    std::vector<TerminalSearchMatch> search(std::string_view query, bool caseSensitive,
                                            bool* more = nullptr) const;

    // Bytes the terminal owes the child (status and position reports, device attributes, mode
    // and checksum reports), oldest first. The queue is bounded: a reply that would take it past
    // kMaxReplyBytes is dropped, so a program flooding queries costs no more memory than that.
    static constexpr std::size_t kMaxReplyBytes = 4096;
    bool hasReplies() const { return !m_replies.empty(); }
    std::string takeReplies() { return std::exchange(m_replies, std::string()); }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int maxScrollback() const { return m_maxScrollback; }
    int cursorRow() const { return m_cursorRow; }
    int cursorCol() const { return m_cursorCol; }
    bool cursorVisible() const { return m_cursorVisible; }
    const TerminalCellAttributes& currentAttributes() const { return m_currentAttributes; }
    const std::string& windowTitle() const { return *m_windowTitle; }
    bool isAlternateScreen() const { return m_isAlternateScreen; }
    bool applicationCursorKeys() const { return m_applicationCursorKeys; }
    bool bracketedPasteMode() const { return m_bracketedPasteMode; }
    const TerminalModes& modes() const { return m_modes; }
    std::int64_t bellCount() const { return m_bellCount; }
    std::uint64_t revision() const { return m_revision; }
    bool pendingWrap() const { return m_pendingWrap; }
    int scrollTop() const { return m_scrollTop; }
    int scrollBottom() const { return m_scrollBottom; }

    const TerminalRow& gridRow(int row) const { return *(*m_grid)[slot(row)]; }
    int scrollbackSize() const { return m_scrollback.size(); }
    TerminalRowView scrollbackRow(int index) const { return m_scrollback[index]; }

    // The invariants every operation keeps; on failure `why` names the first broken one.
    bool checkInvariants(std::string* why = nullptr) const;

private:
    friend class TerminalParser;

    struct SavedCursorState {
        int row = 0;
        int col = 0;
        TerminalCellAttributes attributes;
        bool originMode = false;
        std::array<bool, 2> graphics{}; // G0 and G1 hold the line-drawing set
        bool shiftOut = false;          // G1 is in use
    };
    struct SavedPrimaryState {
        std::shared_ptr<TerminalRowList> grid;
        int cursorRow = 0;
        int cursorCol = 0;
        bool pendingWrap = false;
        TerminalCellAttributes attributes;
        int scrollTop = 0;
        int scrollBottom = 0;
        // Keeps alive the blank row that `grid`'s blank entries point at.
        TerminalRowPointer blankRow;
    };

    // Parser sink (ANSITerminalEmulator.cpp).
    void printAscii(const std::uint8_t* bytes, std::size_t count);
    void print(char32_t scalar);
    void printText(char32_t first, TerminalParser::Text& rest);
    // Printing one scalar at a time: wide and zero-width characters, insert mode, no autowrap,
    // the line-drawing set. The runs above take it only for what they cannot do themselves.
    void printGeneral(const char32_t* scalars, std::size_t count);
    void printAsciiGeneral(const std::uint8_t* bytes, std::size_t count);
    void printTextGeneral(char32_t first, TerminalParser::Text& rest);
    void combineMark(char32_t mark);
    // Whether printAscii and printText may take their fast ways.
    void updatePrintPath() {
        m_fastPrint = m_modes.autoWrap && !m_modes.insertMode && !m_graphics[m_shiftOut ? 1 : 0];
    }
    void repeatLastCharacter(int count);
    void execute(char32_t control);
    void escDispatch(char32_t final);
    void escDispatchIntermediate(char32_t intermediate, char32_t final);
    void csiDispatch(char32_t final, std::u32string_view text);
    void csiDispatchAscii(char final, std::string_view text);
    void csiDispatchNumbers(char final, std::string_view text,
                            const TerminalParser::Numbers& numbers);
    void oscDispatch(std::string_view text);

    // Screen primitives (ANSITerminalEmulator.cpp).
    // The grid is a ring: screen row r lives in slot (origin + r) mod rows, so scrolling the
    // whole screen moves the origin instead of every row pointer.
    std::size_t slot(int row) const {
        const int s = row + m_gridOrigin;
        return std::size_t(s >= m_rows ? s - m_rows : s);
    }
    void setGrid(std::shared_ptr<TerminalRowList> grid);
    // Rotates the ring so that slot 0 holds screen row 0.
    void normalizeGrid();
    // The grid and its rows, copied first while anyone else holds them. Inline: every printed
    // run asks for its row.
    TerminalRowList& mutableGrid() { return detail::isSoleOwner(m_grid) ? *m_grid : unshareGrid(); }
    TerminalRow& mutableRow(int row) {
        TerminalRowPointer& pointer = mutableGrid()[slot(row)];
        return detail::isSoleOwner(pointer) ? *pointer : unshareRow(pointer);
    }
    TerminalRowList& unshareGrid();
    TerminalRow& unshareRow(TerminalRowPointer& pointer);
    void lineFeed();
    void scrollUp(int count, bool record);
    void scrollDown(int count);
    // The scrollback keeps a packed copy: the row itself is free again for the next new line.
    [[gnu::always_inline]] void recordIntoScrollback(const TerminalRow& row) {
        m_scrollback.pushBounded(row, m_maxScrollback, m_pool);
    }
    // A row scrolled off: blanked where it is when nothing else holds it, else swapped for the
    // shared blank row.
    void blankLeavingRow(TerminalRowPointer& row);
    // The grid's non-owning blank entries turned into owning pointers, for anything kept outside.
    TerminalRowPointer owned(const TerminalRowPointer& row) const {
        return row.get() == m_blankRow.get() ? m_blankRow : row;
    }
    // Hands a row that left the grid to the pool (the shared blank row is never pooled).
    void discardRow(TerminalRowPointer&& row);
    void saveCursor();
    void restoreCursor();
    // Tab stops: every 8 columns after a reset; new columns of a wider screen get the same.
    void resetTabStops(int fromCol);
    void tabForward(int count);
    void tabBackward(int count);
    // Rows of CUP and VPA count from the scroll region's top in origin mode.
    void moveCursorTo(int row, int col);
    std::shared_ptr<TerminalRowList> blankGrid() const;
    void setBlankRowWidth(int cols);
    // The cell that erasing paints: a space on the current background.
    TerminalCellAttributes eraseAttributes() const;
    void eraseCells(int row, int from, int to);
    void eraseRow(int row);

    // Control functions (ANSITerminalEmulatorControl.cpp).
    // The sequences other than rendition and the private modes, from their parameters.
    void controlSequence(char32_t final, const detail::ControlParameters& params);
    void setPrivateModes(char32_t final, std::u32string_view text);
    void setMouseTracking(std::int64_t mode, bool set);
    void eraseInDisplay(std::int64_t mode);
    void eraseInLine(std::int64_t mode);
    void insertLines(int count);
    void deleteLines(int count);
    void insertCharacters(int count);
    void deleteCharacters(int count);
    void setScrollRegion(const detail::ControlParameters& params);

    // Replies (ANSITerminalEmulatorReplies.cpp).
    void reply(std::string_view bytes);
    void deviceStatusReport(std::int64_t request, bool dec);
    void primaryDeviceAttributes();
    void secondaryDeviceAttributes();
    void reportMode(std::int64_t mode, bool dec);
    void reportRectangleChecksum(const std::vector<std::int64_t>& params);
    void softReset();

    // Screen management (ANSITerminalEmulatorScreen.cpp).
    void enterAlternateScreen();
    void leaveAlternateScreen();
    void fullReset();

    int m_rows;
    int m_cols;
    int m_maxScrollback;
    std::shared_ptr<TerminalRowList> m_grid;
    int m_gridOrigin = 0;
    TerminalScrollback m_scrollback;
    int m_cursorRow = 0;
    int m_cursorCol = 0;
    bool m_cursorVisible = true;
    TerminalCellAttributes m_currentAttributes;
    std::shared_ptr<const std::string> m_windowTitle;
    bool m_isAlternateScreen = false;
    bool m_applicationCursorKeys = false;
    bool m_bracketedPasteMode = false;
    TerminalModes m_modes;
    bool m_fastPrint = true;
    std::array<bool, 2> m_graphics{}; // G0 and G1 hold the line-drawing set
    bool m_shiftOut = false;          // SO: G1 is in use until SI
    char32_t m_lastPrinted = 0;       // what REP repeats; 0 before anything was printed
    std::vector<std::uint8_t> m_tabStops;
    std::string m_replies;
    std::int64_t m_bellCount = 0;
    std::uint64_t m_revision = 0;
    bool m_pendingWrap = false;
    int m_scrollTop = 0;
    int m_scrollBottom = 0;
    TerminalParser m_parser;
    std::optional<SavedCursorState> m_savedCursor;
    std::optional<SavedPrimaryState> m_savedPrimary;
    // One shared row of `cols` blanks: blank grid rows point at it until something is written.
    TerminalRowPointer m_blankRow;
    // The same row without ownership: the grid holds this, so that scrolling a blank line in
    // and writing over it touch no reference count. Only the grid and saved grids hold it; what
    // leaves them (scrollback, snapshot accessors) gets m_blankRow instead.
    TerminalRowPointer m_blankAlias;
    detail::TerminalRowPool m_pool;
};

} // namespace vornterm

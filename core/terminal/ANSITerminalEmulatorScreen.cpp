// Whole-screen operations: the alternate screen, resize without reflow, full reset, clearing,
// the scrollback limit and search.
#include "core/terminal/ANSITerminalEmulator.h"
#include "core/terminal/TerminalSearch.h"
#include "core/terminal/TerminalSoleOwner.h"

#include <algorithm>

namespace vornterm {

// CSI ? 47 h, CSI ? 1047 h, CSI ? 1049 h — enter the alternate screen.
void ANSITerminalEmulator::enterAlternateScreen() {
    if (m_isAlternateScreen) {
        return;
    }
    normalizeGrid();
    m_savedPrimary = SavedPrimaryState{m_grid,         m_cursorRow,         m_cursorCol,
                                       m_pendingWrap,  m_currentAttributes, m_scrollTop,
                                       m_scrollBottom, m_blankRow};
    m_isAlternateScreen = true;
    setGrid(blankGrid());
    m_pendingWrap = false;
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    m_cursorRow = 0;
    m_cursorCol = 0;
}

// CSI ? 47 l, CSI ? 1047 l, CSI ? 1049 l — leave it, restoring the primary screen fitted to the
// present size.
void ANSITerminalEmulator::leaveAlternateScreen() {
    if (!m_isAlternateScreen) {
        return;
    }
    m_isAlternateScreen = false;
    if (!m_savedPrimary) {
        setGrid(blankGrid());
        m_cursorRow = 0;
        m_cursorCol = 0;
        m_pendingWrap = false;
        return;
    }
    SavedPrimaryState saved = std::move(*m_savedPrimary);
    m_savedPrimary.reset();
    setGrid(std::move(saved.grid));
    TerminalRowList& grid = mutableGrid();
    for (TerminalRowPointer& row : grid) {
        if (row.get() == saved.blankRow.get()) {
            // Blank entries of the saved screen: the present blank row has the present width.
            row = m_blankAlias;
            continue;
        }
        if (row->size() != m_cols) {
            if (!detail::isSoleOwner(row)) {
                row = m_pool.clone(*row);
            }
            row->fitTo(m_cols);
        }
    }
    // Rows pushed off the top here are not history: they were saved, not scrolled.
    while (int(grid.size()) > m_rows) {
        discardRow(std::move(grid.front()));
        grid.erase(grid.begin());
    }
    while (int(grid.size()) < m_rows) {
        grid.push_back(m_blankAlias);
    }
    m_cursorRow = std::clamp(saved.cursorRow, 0, m_rows - 1);
    m_cursorCol = std::clamp(saved.cursorCol, 0, m_cols - 1);
    m_pendingWrap = saved.pendingWrap;
    m_currentAttributes = saved.attributes;
    m_scrollTop = std::clamp(saved.scrollTop, 0, m_rows - 1);
    m_scrollBottom = std::min(std::max(saved.scrollBottom, m_scrollTop), m_rows - 1);
}

void ANSITerminalEmulator::resize(int rows, int cols) {
    rows = std::max(rows, kMinRows);
    cols = std::max(cols, kMinCols);
    if (rows == m_rows && cols == m_cols) {
        return;
    }
    normalizeGrid();
    TerminalRowList& grid = mutableGrid();
    if (cols != m_cols) {
        // Held until the loop is done: the grid's blank entries do not own it.
        const TerminalRowPointer oldBlank = m_blankRow;
        setBlankRowWidth(cols);
        // No reflow: rows are cut or padded, never re-wrapped.
        for (TerminalRowPointer& row : grid) {
            if (row == oldBlank) {
                row = m_blankAlias;
                continue;
            }
            if (!detail::isSoleOwner(row)) {
                row = m_pool.clone(*row);
            }
            row->fitTo(cols);
        }
    }
    m_cols = cols;
    for (int excess = m_rows - rows; excess > 0; --excess) {
        const int bottom = int(grid.size()) - 1;
        if (grid.back()->isEmptyForResize() && m_cursorRow < bottom) {
            // Empty lines below the cursor are given up first.
            discardRow(std::move(grid.back()));
            grid.pop_back();
            continue;
        }
        TerminalRowPointer top = std::move(grid.front());
        grid.erase(grid.begin());
        if (!m_isAlternateScreen && m_maxScrollback > 0) {
            recordIntoScrollback(*top);
        }
        discardRow(std::move(top));
        m_cursorRow = std::max(m_cursorRow - 1, 0);
    }
    while (int(grid.size()) < rows) {
        grid.push_back(m_blankAlias);
    }
    const int oldCols = int(m_tabStops.size());
    if (cols != oldCols) {
        resetTabStops(oldCols); // stops already set stay; new columns get the usual ones
    }
    if (m_savedPrimary) {
        // A resize drops any scroll region, the saved primary screen's too: it comes back with
        // the whole screen scrolling, not with a region fitted to a height it no longer has.
        m_savedPrimary->scrollTop = 0;
        m_savedPrimary->scrollBottom = rows - 1;
    }
    m_rows = rows;
    m_scrollTop = 0;
    m_scrollBottom = rows - 1;
    m_cursorRow = std::clamp(m_cursorRow, 0, rows - 1);
    m_cursorCol = std::clamp(m_cursorCol, 0, cols - 1);
    m_pendingWrap = false;
    ++m_revision;
}

void ANSITerminalEmulator::reset() {
    fullReset();
}

// ESC c and reset(): back to a blank primary screen. Kept: the scrollback and its limit, the
// title, the bell count and the size.
void ANSITerminalEmulator::fullReset() {
    m_parser.reset();
    m_isAlternateScreen = false;
    m_savedPrimary.reset();
    m_savedCursor.reset();
    m_applicationCursorKeys = false;
    m_bracketedPasteMode = false;
    m_modes = TerminalModes();
    m_graphics = {};
    m_shiftOut = false;
    m_lastPrinted = 0;
    updatePrintPath();
    resetTabStops(0);
    m_cursorVisible = true;
    m_currentAttributes = TerminalCellAttributes::defaultAttributes();
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    setGrid(blankGrid());
    m_cursorRow = 0;
    m_cursorCol = 0;
    m_pendingWrap = false;
    ++m_revision;
}

void ANSITerminalEmulator::clearScrollbackAndScreen() {
    m_scrollback.clear(m_pool);
    setGrid(blankGrid());
    m_cursorRow = 0;
    m_cursorCol = 0;
    m_pendingWrap = false;
    ++m_revision;
}

void ANSITerminalEmulator::setMaxScrollback(int limit) {
    m_maxScrollback = std::max(limit, 0);
    m_scrollback.trimTo(m_maxScrollback, m_pool);
    ++m_revision;
}

std::vector<TerminalSearchMatch>
ANSITerminalEmulator::search(std::string_view query, bool caseSensitive, bool* more) const {
    std::vector<TerminalSearchMatch> matches;
    if (more) {
        *more = false;
    }
    if (query.empty()) {
        return matches;
    }
    // One match past the cap tells whether there are more.
    const std::size_t limit = kMaxSearchMatches + 1;
    TerminalSearch searcher(query, caseSensitive);
    const int scrollbackRows = m_scrollback.size();
    for (int i = 0; i < scrollbackRows && matches.size() < limit; ++i) {
        const TerminalRowView row = m_scrollback[i];
        searcher.searchLine(i, row.text(), matches, &row, limit);
    }
    for (int r = 0; r < m_rows && matches.size() < limit; ++r) {
        const TerminalRowView row = gridRow(r).view();
        searcher.searchLine(scrollbackRows + r, row.text(), matches, &row, limit);
    }
    if (matches.size() > kMaxSearchMatches) {
        matches.resize(kMaxSearchMatches);
        if (more) {
            *more = true;
        }
    }
    return matches;
}

} // namespace vornterm

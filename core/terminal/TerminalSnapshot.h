// An immutable copy of the emulator's state whose rows are shared with the emulator.
#pragma once

#include "core/terminal/TerminalModes.h"
#include "core/terminal/TerminalRow.h"
#include "core/terminal/TerminalScrollback.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vornterm {

// Read-only view of the visible rows.
class TerminalGridView {
public:
    TerminalGridView() = default;
    // `origin` is the slot of the top row: the emulator keeps its rows in a ring. `blankRow` owns
    // the row that the list's non-owning blank entries point at.
    TerminalGridView(std::shared_ptr<const TerminalRowList> rows, int origin,
                     std::shared_ptr<const TerminalRow> blankRow = {})
        : m_rows(std::move(rows))
        , m_origin(origin)
        , m_blankRow(std::move(blankRow)) {}
    int size() const { return m_rows ? int(m_rows->size()) : 0; }
    const TerminalRow& operator[](int index) const { return *(*m_rows)[slot(index)]; }
    // Rows that did not change between two snapshots are the same object.
    std::shared_ptr<const TerminalRow> rowPointer(int index) const {
        const TerminalRowPointer& row = (*m_rows)[slot(index)];
        if (row.use_count() == 0 && m_blankRow) {
            return m_blankRow; // a blank entry: hand out an owning pointer to the same row
        }
        return row;
    }

private:
    std::size_t slot(int index) const {
        const std::size_t s = std::size_t(index + m_origin);
        return s >= m_rows->size() ? s - m_rows->size() : s;
    }

    std::shared_ptr<const TerminalRowList> m_rows;
    int m_origin = 0;
    std::shared_ptr<const TerminalRow> m_blankRow;
};

class TerminalSnapshot {
public:
    struct Fields {
        int rows = 0;
        int cols = 0;
        TerminalScrollback scrollback;
        std::shared_ptr<const TerminalRowList> grid;
        int gridOrigin = 0; // slot of the top row in `grid`
        int cursorRow = 0;
        int cursorCol = 0;
        bool cursorVisible = true;
        std::shared_ptr<const std::string> windowTitle;
        bool isAlternateScreen = false;
        bool applicationCursorKeys = false;
        bool bracketedPasteMode = false;
        TerminalModes modes;
        std::uint64_t revision = 0;
        // A row of `cols` blanks returned for absolute indices outside the lines.
        std::shared_ptr<const TerminalRow> blankRow;
    };

    // The snapshot of a fresh 24 × 80 emulator.
    TerminalSnapshot();
    explicit TerminalSnapshot(Fields fields);

    int rows() const { return m_fields.rows; }
    int cols() const { return m_fields.cols; }
    const TerminalScrollback& scrollback() const { return m_fields.scrollback; }
    TerminalGridView grid() const {
        return TerminalGridView(m_fields.grid, m_fields.gridOrigin, m_fields.blankRow);
    }
    int cursorRow() const { return m_fields.cursorRow; }
    int cursorCol() const { return m_fields.cursorCol; }
    bool cursorVisible() const { return m_fields.cursorVisible; }
    const std::string& windowTitle() const;
    bool isAlternateScreen() const { return m_fields.isAlternateScreen; }
    bool applicationCursorKeys() const { return m_fields.applicationCursorKeys; }
    bool bracketedPasteMode() const { return m_fields.bracketedPasteMode; }
    const TerminalModes& modes() const { return m_fields.modes; }
    TerminalMouseTracking mouseTracking() const { return m_fields.modes.mouseTracking; }
    TerminalMouseEncoding mouseEncoding() const { return m_fields.modes.mouseEncoding; }
    bool focusEventMode() const { return m_fields.modes.focusEvents; }
    bool alternateScrollMode() const { return m_fields.modes.alternateScroll; }
    std::uint64_t revision() const { return m_fields.revision; }

    int totalLineCount() const { return m_fields.scrollback.size() + int(m_fields.grid->size()); }
    // The row at an absolute line index (scrollback first, then the grid); a row of `cols`
    // blanks outside that range. Valid while this snapshot is.
    TerminalRowView line(int absoluteIndex) const;
    // The same row, kept alive by the pointer: a screen row is shared, a scrollback line copied.
    std::shared_ptr<const TerminalRow> linePointer(int absoluteIndex) const;

private:
    Fields m_fields;
};

} // namespace vornterm

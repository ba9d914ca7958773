// Snapshot accessors: absolute line lookup over scrollback and grid.
#include "core/terminal/TerminalSnapshot.h"

#include "core/terminal/ANSITerminalEmulator.h"

namespace vornterm {

// Builds a throwaway 24 × 80 emulator and takes over its snapshot, so a default snapshot has the
// same shape as one taken from a fresh emulator.
TerminalSnapshot::TerminalSnapshot()
    : TerminalSnapshot(ANSITerminalEmulator(24, 80, 0).snapshot()) {}

TerminalSnapshot::TerminalSnapshot(Fields fields)
    : m_fields(std::move(fields)) {
    // grid() and totalLineCount() dereference the grid unconditionally, so a Fields without one
    // gets an empty list.
    if (!m_fields.grid) {
        m_fields.grid = std::make_shared<const TerminalRowList>();
    }
    // The blank row is built `cols` wide, so out-of-range lookups return a row as wide as the
    // snapshot.
    if (!m_fields.blankRow) {
        m_fields.blankRow = std::make_shared<const TerminalRow>(m_fields.cols);
    }
}

const std::string& TerminalSnapshot::windowTitle() const {
    static const std::string kEmpty;
    return m_fields.windowTitle ? *m_fields.windowTitle : kEmpty;
}

std::shared_ptr<const TerminalRow> TerminalSnapshot::linePointer(int absoluteIndex) const {
    const int scrollbackRows = m_fields.scrollback.size();
    if (absoluteIndex < 0) {
        return m_fields.blankRow;
    }
    if (absoluteIndex < scrollbackRows) {
        // A new TerminalRow is built from the scrollback entry on each call. Screen rows, below,
        // are shared instead.
        return std::make_shared<const TerminalRow>(m_fields.scrollback[absoluteIndex]);
    }
    const int gridIndex = absoluteIndex - scrollbackRows;
    if (gridIndex < int(m_fields.grid->size())) {
        return grid().rowPointer(gridIndex);
    }
    return m_fields.blankRow;
}

TerminalRowView TerminalSnapshot::line(int absoluteIndex) const {
    const int scrollbackRows = m_fields.scrollback.size();
    // Negative indices fail this test and the one below, and so land on the blank row.
    if (absoluteIndex >= 0 && absoluteIndex < scrollbackRows) {
        return m_fields.scrollback[absoluteIndex];
    }
    const int gridIndex = absoluteIndex - scrollbackRows;
    if (absoluteIndex >= 0 && gridIndex < int(m_fields.grid->size())) {
        const auto rows = m_fields.grid->size();
        // The grid is a ring starting at gridOrigin. With 24 rows, origin 20 and gridIndex 5, slot
        // 25 wraps to 1. A single subtraction is enough only while both gridIndex and the origin
        // stay below the row count.
        const auto slot = std::size_t(gridIndex + m_fields.gridOrigin);
        return (*m_fields.grid)[slot >= rows ? slot - rows : slot]->view();
    }
    return m_fields.blankRow->view();
}

} // namespace vornterm

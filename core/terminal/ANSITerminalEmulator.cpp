// The emulator core: construction, the byte feed, printing with deferred wrap, line feed and
// scrolling into the scrollback, the C0 controls and the two-character escape sequences.
#include "core/terminal/ANSITerminalEmulator.h"

#include "core/terminal/TerminalCharWidth.h"
#include "core/terminal/TerminalClusters.h"
#include "core/terminal/TerminalRendition.h"
#include "core/terminal/TerminalSoleOwner.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm {
namespace {

constexpr std::uint32_t kSlotShift = PackedCell::kScalarBits;

// Cells for `count` bytes of printable ASCII, all with the same slot bits: the bytes widened four
// at a time. A run not a multiple of four ends with a group overlapping the one before, written
// twice alike.
void writeCells(PackedCell* cells, const std::uint8_t* text, std::size_t count,
                std::uint32_t slotBits) {
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i slot = _mm_set1_epi32(int(slotBits));
        const auto four = [&](std::size_t at) {
            std::uint32_t bytes;
            std::memcpy(&bytes, text + at, sizeof bytes);
            const __m128i wide =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_or_si128(wide, slot));
        };
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            four(k);
        }
        if (k < count) {
            four(count - 4);
        }
        return;
    }
#endif
    for (std::size_t k = 0; k < count; ++k) {
        cells[k].bits = std::uint32_t(text[k]) | slotBits;
    }
}

// Copies a run of plain text into a narrow row. Runs between colour changes are mostly a word
// or two: those take two overlapping moves rather than a call.
void copyRun(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    const auto twoMoves = [&]<class Word>(Word) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
    };
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        twoMoves(std::uint64_t{});
    } else if (count >= 4) {
        twoMoves(std::uint32_t{});
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

} // namespace

ANSITerminalEmulator::ANSITerminalEmulator(int rows, int cols, int maxScrollback)
    : m_rows(std::max(rows, kMinRows))
    , m_cols(std::max(cols, kMinCols))
    , m_maxScrollback(std::max(maxScrollback, 0))
    , m_windowTitle(std::make_shared<const std::string>()) {
    m_scrollBottom = m_rows - 1;
    resetTabStops(0);
    setBlankRowWidth(m_cols);
    setGrid(blankGrid());
}

void ANSITerminalEmulator::feed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    m_pool.harvest();
    m_parser.advance(*this, bytes);
    ++m_revision;
}

// Whole sequences of plain numbers, read without going back to their text: colour changes come
// between nearly every word of coloured output, cursor moves between the pieces of a redraw.
void ANSITerminalEmulator::csiDispatchNumbers(char final, std::string_view text,
                                              const TerminalParser::Numbers& numbers) {
    if (final == 'm') {
        applyRenditionNumbers(std::span(numbers.values.data(), numbers.count), numbers.joined,
                              numbers.empty, m_currentAttributes);
        return;
    }
    if (numbers.joined != 0) {
        csiDispatchAscii(final, text); // sub-parameters: the text decides
        return;
    }
    controlSequence(
        char32_t(final),
        detail::decimalParameters(std::span(numbers.values.data(), numbers.count), numbers.empty));
}

void ANSITerminalEmulator::feed(std::string_view text) {
    feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TerminalSnapshot ANSITerminalEmulator::snapshot() const {
    TerminalSnapshot::Fields fields;
    fields.rows = m_rows;
    fields.cols = m_cols;
    fields.scrollback = m_scrollback;
    fields.grid = m_grid;
    fields.gridOrigin = m_gridOrigin;
    fields.cursorRow = m_cursorRow;
    fields.cursorCol = m_cursorCol;
    fields.cursorVisible = m_cursorVisible;
    fields.windowTitle = m_windowTitle;
    fields.isAlternateScreen = m_isAlternateScreen;
    fields.applicationCursorKeys = m_applicationCursorKeys;
    fields.bracketedPasteMode = m_bracketedPasteMode;
    fields.modes = m_modes;
    fields.revision = m_revision;
    fields.blankRow = m_blankRow;
    return TerminalSnapshot(std::move(fields));
}

// --- Storage primitives ---

void ANSITerminalEmulator::setGrid(std::shared_ptr<TerminalRowList> grid) {
    m_grid = std::move(grid);
    m_gridOrigin = 0;
}

void ANSITerminalEmulator::normalizeGrid() {
    if (m_gridOrigin == 0) {
        return;
    }
    TerminalRowList& grid = mutableGrid();
    std::rotate(grid.begin(), grid.begin() + m_gridOrigin, grid.end());
    m_gridOrigin = 0;
}

TerminalRowList& ANSITerminalEmulator::unshareGrid() {
    m_grid = std::make_shared<TerminalRowList>(*m_grid);
    return *m_grid;
}

TerminalRow& ANSITerminalEmulator::unshareRow(TerminalRowPointer& pointer) {
    // Shared with a snapshot, the saved primary screen or the blank row: copy on write.
    pointer = pointer.get() == m_blankRow.get() ? m_pool.blank(m_cols) : m_pool.clone(*pointer);
    return *pointer;
}

void ANSITerminalEmulator::setBlankRowWidth(int cols) {
    if (!m_blankRow || m_blankRow->size() != cols) {
        m_blankRow = std::make_shared<TerminalRow>(cols);
        m_blankAlias = TerminalRowPointer(TerminalRowPointer(), m_blankRow.get());
    }
}

std::shared_ptr<TerminalRowList> ANSITerminalEmulator::blankGrid() const {
    return std::make_shared<TerminalRowList>(std::size_t(m_rows), m_blankAlias);
}

TerminalCellAttributes ANSITerminalEmulator::eraseAttributes() const {
    TerminalCellAttributes erase;
    erase.bg = m_currentAttributes.bg;
    return erase;
}

void ANSITerminalEmulator::eraseCells(int row, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, m_cols);
    if (from >= to) {
        return;
    }
    if (from == 0 && to == m_cols) {
        eraseRow(row);
        return;
    }
    TerminalRow& target = mutableRow(row);
    target.fill(from, to, PackedCell::make(U' ', target.slotFor(eraseAttributes())));
    // Erasing either half of a wide character erases both.
    target.repairWideBoundary(from);
    target.repairWideBoundary(to);
}

void ANSITerminalEmulator::eraseRow(int row) {
    const TerminalCellAttributes erase = eraseAttributes();
    if (erase == TerminalCellAttributes::defaultAttributes()) {
        TerminalRowPointer& pointer = mutableGrid()[slot(row)];
        if (pointer != m_blankRow) {
            discardRow(std::move(pointer));
            pointer = m_blankAlias;
        }
        return;
    }
    TerminalRow& target = mutableRow(row);
    target.assignBlank(m_cols);
    target.fill(0, m_cols, PackedCell::make(U' ', target.slotFor(erase)));
}

void ANSITerminalEmulator::discardRow(TerminalRowPointer&& row) {
    if (row != m_blankRow) {
        m_pool.retire(std::move(row));
    }
    row.reset();
}

void ANSITerminalEmulator::blankLeavingRow(TerminalRowPointer& row) {
    if (detail::isSoleOwner(row)) {
        row->assignBlank(m_cols); // ours alone: reused in place, still in the cache
        return;
    }
    discardRow(std::move(row));
    row = m_blankAlias;
}

// --- Printing ---

[[gnu::always_inline]] inline void ANSITerminalEmulator::printAscii(const std::uint8_t* bytes,
                                                                    std::size_t count) {
    if (!m_fastPrint) [[unlikely]] {
        printAsciiGeneral(bytes, count);
        return;
    }
    m_lastPrinted = bytes[count - 1];
    while (count > 0) {
        if (m_pendingWrap) {
            m_pendingWrap = false;
            m_cursorCol = 0;
            lineFeed();
        }
        // Ownership and the palette slot are settled once per run, not per character.
        TerminalRow& row = mutableRow(m_cursorRow);
        const std::uint32_t slotBits = row.slotFor(m_currentAttributes) << kSlotShift;
        const std::size_t room = std::size_t(m_cols - m_cursorCol);
        const std::size_t take = std::min(count, room);
        const int to = m_cursorCol + int(take);
        if (slotBits == 0 && row.isNarrow()) {
            copyRun(row.overwriteNarrow(m_cursorCol, to), bytes, take);
        } else {
            writeCells(row.overwrite(m_cursorCol, to), bytes, take, slotBits);
            row.repairAroundNarrowRun(m_cursorCol, to);
        }
        bytes += take;
        count -= take;
        if (take == room) {
            m_cursorCol = m_cols - 1;
            m_pendingWrap = true;
        } else {
            m_cursorCol += int(take);
        }
    }
}

void ANSITerminalEmulator::printText(char32_t first, TerminalParser::Text& rest) {
    if (!m_fastPrint) [[unlikely]] {
        printTextGeneral(first, rest);
        return;
    }
    // Decoded here rather than in the parser's own loop: the state of the decoder stays in
    // registers while each character's width is looked up, once, and its cells are gathered.
    TerminalParser::Text text = rest;
    // A row's cells are gathered, then stored in one go: the row's stored length is only known
    // once the widths are.
    constexpr int kBufferCells = 256;
    // One spare: every character writes a continuation after it, which the next one overwrites
    // unless the character was wide. Mixed text takes no branch on a character's width.
    std::array<PackedCell, kBufferCells + 1> buffer;
    char32_t c = first;
    bool more = true;
    while (more) {
        const int firstWidth = terminalCharWidth(c);
        if (firstWidth == 0) [[unlikely]] {
            const char32_t mark = c; // `c` itself stays in a register
            printGeneral(&mark, 1);  // joins the cell before it
            more = text.next(c);
            continue;
        }
        if (m_pendingWrap || (firstWidth == 2 && m_cursorCol == m_cols - 1)) {
            // A wide character never straddles two lines.
            m_pendingWrap = false;
            m_cursorCol = 0;
            lineFeed();
        }
        TerminalRow& row = mutableRow(m_cursorRow);
        const std::uint32_t slotBits = row.slotFor(m_currentAttributes) << kSlotShift;
        const std::uint32_t continuation = std::uint32_t(kWideContinuation) | slotBits;
        const int from = m_cursorCol;
        const unsigned room = unsigned(std::min(m_cols - from, kBufferCells));
        PackedCell* out = buffer.data();
        unsigned used = 0;
        unsigned width = unsigned(firstWidth);
        char32_t last;
        // Stops at the end of the text, at a zero-width character (width - 1 wraps around) and
        // at one that does not fit in what is left of the row; `c` is then the next to print.
        while (true) {
            out[used].bits = std::uint32_t(c) | slotBits;
            out[used + 1].bits = continuation;
            used += width;
            last = c;
            if (!text.next(c)) {
                more = false;
                break;
            }
            width = unsigned(printableCharWidth(c));
            if (width - 1 >= room - used) {
                break;
            }
        }
        const int to = from + int(used);
        std::copy_n(out, used, row.overwrite(from, to));
        row.repairWideBoundary(from);
        row.repairWideBoundary(to);
        m_lastPrinted = last;
        if (to == m_cols) {
            m_cursorCol = m_cols - 1;
            m_pendingWrap = true;
        } else {
            m_cursorCol = to;
        }
    }
    rest = text;
}

// Insert mode, no autowrap or the line-drawing set: one character at a time.
void ANSITerminalEmulator::printTextGeneral(char32_t first, TerminalParser::Text& rest) {
    std::array<char32_t, 256> run;
    std::size_t count = 0;
    char32_t c = first;
    do {
        if (count == run.size()) {
            printGeneral(run.data(), count);
            count = 0;
        }
        run[count++] = c;
    } while (rest.next(c));
    printGeneral(run.data(), count);
}

void ANSITerminalEmulator::print(char32_t scalar) {
    printGeneral(&scalar, 1);
}

namespace {

// The DEC special graphics set for 0x5F–0x7E: line drawing and a few symbols.
constexpr char32_t kLineDrawing[32] = {
    U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

// Cells a cell value takes: clusters take what their base takes.
int valueWidth(char32_t value) {
    return value <= 0x10FFFF                                       ? terminalCharWidth(value)
           : terminalCharWidth(TerminalClusters::base(value)) == 2 ? 2
                                                                   : 1;
}

} // namespace

void ANSITerminalEmulator::printAsciiGeneral(const std::uint8_t* bytes, std::size_t count) {
    std::array<char32_t, 256> scalars;
    while (count > 0) {
        const std::size_t take = std::min(count, scalars.size());
        std::copy_n(bytes, take, scalars.begin());
        printGeneral(scalars.data(), take);
        bytes += take;
        count -= take;
    }
}

void ANSITerminalEmulator::printGeneral(const char32_t* scalars, std::size_t count) {
    const bool graphics = m_graphics[m_shiftOut ? 1 : 0];
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = scalars[i];
        if (graphics && c >= 0x5F && c <= 0x7E) {
            c = kLineDrawing[c - 0x5F];
        }
        const int width = valueWidth(c);
        if (width == 0) {
            combineMark(c);
            continue;
        }
        if (m_pendingWrap) {
            m_pendingWrap = false;
            m_cursorCol = 0;
            lineFeed();
        }
        if (width == 2 && m_cursorCol == m_cols - 1) {
            // No room for both halves: a wide character never straddles two lines.
            if (m_modes.autoWrap) {
                m_cursorCol = 0;
                lineFeed();
            } else {
                m_cursorCol = m_cols - 2;
            }
        }
        TerminalRow& row = mutableRow(m_cursorRow);
        const std::uint32_t slot = row.slotFor(m_currentAttributes);
        const int col = m_cursorCol;
        if (m_modes.insertMode) {
            row.repairWideBoundary(col);
            row.insertCells(col, width, kBlankPackedCell);
            row.repairWideBoundary(m_cols);
        }
        if (width == 1) {
            row.set(col, PackedCell::make(c, slot));
        } else {
            PackedCell* cells = row.overwrite(col, col + 2);
            cells[0] = PackedCell::make(c, slot);
            cells[1] = PackedCell::make(kWideContinuation, slot);
        }
        row.repairWideBoundary(col);
        row.repairWideBoundary(col + width);
        m_lastPrinted = c;
        if (col + width < m_cols) {
            m_cursorCol = col + width;
        } else {
            m_cursorCol = m_cols - 1;
            m_pendingWrap = m_modes.autoWrap;
        }
    }
}

// A zero-width character joins the character before the cursor; one with nothing before it on
// the line has nothing to join and is dropped.
void ANSITerminalEmulator::combineMark(char32_t mark) {
    int col = m_pendingWrap ? m_cursorCol : m_cursorCol - 1;
    if (col < 0) {
        return;
    }
    TerminalRow& row = mutableRow(m_cursorRow);
    if (row.isContinuation(col) && col > 0) {
        --col;
    }
    const PackedCell cell = row.packed(col);
    const char32_t value = cell.scalar();
    std::array<char32_t, TerminalClusters::kMaxScalars> scalars;
    std::size_t count = 0;
    if (isClusterId(value)) {
        const std::u32string_view existing = TerminalClusters::scalars(value);
        count = std::min(existing.size(), scalars.size());
        std::copy_n(existing.begin(), count, scalars.begin());
    } else {
        scalars[count++] = value;
    }
    if (count == scalars.size()) {
        return; // the cluster is full: further marks are dropped
    }
    scalars[count++] = mark;
    const char32_t joined = TerminalClusters::intern(std::u32string_view(scalars.data(), count));
    row.set(col, PackedCell::make(joined, cell.slot()));
    m_lastPrinted = joined;
}

// CSI Ps b — repeat the last printed character, at most a screenful.
void ANSITerminalEmulator::repeatLastCharacter(int count) {
    if (m_lastPrinted == 0) {
        return;
    }
    std::size_t left = std::size_t(std::min<std::int64_t>(count, std::int64_t(m_rows) * m_cols));
    std::array<char32_t, 256> run;
    run.fill(m_lastPrinted);
    const bool graphics = m_graphics[m_shiftOut ? 1 : 0];
    // Already translated: the repeat must not go through the line-drawing set again.
    m_graphics[m_shiftOut ? 1 : 0] = false;
    while (left > 0) {
        const std::size_t take = std::min(left, run.size());
        printGeneral(run.data(), take);
        left -= take;
    }
    m_graphics[m_shiftOut ? 1 : 0] = graphics;
}

// --- C0 controls ---

void ANSITerminalEmulator::execute(char32_t control) {
    switch (control) {
    case 0x07: // BEL
        ++m_bellCount;
        break;
    case 0x08: // BS
        m_pendingWrap = false;
        m_cursorCol = std::max(m_cursorCol - 1, 0);
        break;
    case 0x09: // HT
        tabForward(1);
        break;
    case 0x0E: // SO: G1 into use
        m_shiftOut = true;
        updatePrintPath();
        break;
    case 0x0F: // SI: back to G0
        m_shiftOut = false;
        updatePrintPath();
        break;
    case 0x0A: // LF
    case 0x0B: // VT
    case 0x0C: // FF
        lineFeed();
        break;
    case 0x0D: // CR
        m_pendingWrap = false;
        m_cursorCol = 0;
        break;
    default:
        break;
    }
}

// --- Line feed and scrolling ---

void ANSITerminalEmulator::lineFeed() {
    m_pendingWrap = false;
    if (m_cursorRow == m_scrollBottom) {
        // Only lines leaving the top of a full-height primary screen are history.
        scrollUp(1, !m_isAlternateScreen && m_scrollTop == 0);
    } else if (m_cursorRow < m_rows - 1) {
        ++m_cursorRow;
    }
}

void ANSITerminalEmulator::scrollUp(int count, bool record) {
    const int height = m_scrollBottom - m_scrollTop + 1;
    const int k = std::min(std::max(count, 1), height);
    if (height == m_rows) {
        // The whole screen: turn the ring, one row at a time, oldest first.
        TerminalRowList& grid = mutableGrid();
        for (int i = 0; i < k; ++i) {
            TerminalRowPointer& top = grid[slot(0)];
            if (record && m_maxScrollback > 0) {
                recordIntoScrollback(*top);
            }
            blankLeavingRow(top);
            m_gridOrigin = m_gridOrigin + 1 == m_rows ? 0 : m_gridOrigin + 1;
        }
        return;
    }
    normalizeGrid();
    TerminalRowList& grid = mutableGrid();
    const auto top = grid.begin() + m_scrollTop;
    const auto bottom = grid.begin() + m_scrollBottom + 1;
    // Rows leaving the region, oldest first, go to the scrollback or back to the pool.
    for (auto it = top; it != top + k; ++it) {
        if (record && m_maxScrollback > 0) {
            recordIntoScrollback(**it);
        }
        blankLeavingRow(*it);
    }
    std::rotate(top, top + k, bottom);
}

void ANSITerminalEmulator::scrollDown(int count) {
    const int height = m_scrollBottom - m_scrollTop + 1;
    const int k = std::min(std::max(count, 1), height);
    if (height == m_rows) {
        TerminalRowList& grid = mutableGrid();
        for (int i = 0; i < k; ++i) {
            m_gridOrigin = m_gridOrigin == 0 ? m_rows - 1 : m_gridOrigin - 1;
            TerminalRowPointer& top = grid[slot(0)];
            discardRow(std::move(top));
            top = m_blankAlias;
        }
        return;
    }
    normalizeGrid();
    TerminalRowList& grid = mutableGrid();
    const auto top = grid.begin() + m_scrollTop;
    const auto bottom = grid.begin() + m_scrollBottom + 1;
    for (auto it = bottom - k; it != bottom; ++it) {
        discardRow(std::move(*it));
    }
    std::move_backward(top, bottom - k, bottom);
    std::fill(top, top + k, m_blankAlias);
}

// --- Tab stops ---

void ANSITerminalEmulator::resetTabStops(int fromCol) {
    m_tabStops.resize(std::size_t(m_cols));
    for (int c = std::max(fromCol, 0); c < m_cols; ++c) {
        m_tabStops[std::size_t(c)] = c % 8 == 0 && c > 0;
    }
}

void ANSITerminalEmulator::tabForward(int count) {
    m_pendingWrap = false;
    for (int k = 0; k < count && m_cursorCol < m_cols - 1; ++k) {
        do {
            ++m_cursorCol;
        } while (m_cursorCol < m_cols - 1 && !m_tabStops[std::size_t(m_cursorCol)]);
    }
}

void ANSITerminalEmulator::tabBackward(int count) {
    m_pendingWrap = false;
    for (int k = 0; k < count && m_cursorCol > 0; ++k) {
        do {
            --m_cursorCol;
        } while (m_cursorCol > 0 && !m_tabStops[std::size_t(m_cursorCol)]);
    }
}

void ANSITerminalEmulator::moveCursorTo(int row, int col) {
    m_pendingWrap = false;
    if (m_modes.originMode) {
        m_cursorRow = std::min(m_scrollTop + row, m_scrollBottom);
    } else {
        m_cursorRow = std::min(row, m_rows - 1);
    }
    m_cursorCol = std::min(col, m_cols - 1);
}

// --- Cursor save and restore (ESC 7 / ESC 8, CSI s / CSI u) ---

void ANSITerminalEmulator::saveCursor() {
    m_savedCursor = SavedCursorState{m_cursorRow,        m_cursorCol, m_currentAttributes,
                                     m_modes.originMode, m_graphics,  m_shiftOut};
}

void ANSITerminalEmulator::restoreCursor() {
    if (!m_savedCursor) {
        return;
    }
    m_cursorRow = std::clamp(m_savedCursor->row, 0, m_rows - 1);
    m_cursorCol = std::clamp(m_savedCursor->col, 0, m_cols - 1);
    m_currentAttributes = m_savedCursor->attributes;
    m_modes.originMode = m_savedCursor->originMode;
    m_graphics = m_savedCursor->graphics;
    m_shiftOut = m_savedCursor->shiftOut;
    updatePrintPath();
    m_pendingWrap = false;
}

// --- Escape sequences (the character after ESC) ---

void ANSITerminalEmulator::escDispatch(char32_t final) {
    switch (final) {
    case U'7': // ESC 7 — save cursor
        saveCursor();
        break;
    case U'8': // ESC 8 — restore cursor
        restoreCursor();
        break;
    case U'D': // ESC D — index
        lineFeed();
        break;
    case U'E': // ESC E — next line
        m_pendingWrap = false;
        m_cursorCol = 0;
        lineFeed();
        break;
    case U'M': // ESC M — reverse index
        m_pendingWrap = false;
        if (m_cursorRow == m_scrollTop) {
            scrollDown(1);
        } else if (m_cursorRow > 0) {
            --m_cursorRow;
        }
        break;
    case U'c': // ESC c — full reset
        reset();
        break;
    case U'H': // ESC H — set a tab stop at the cursor
        m_tabStops[std::size_t(m_cursorCol)] = 1;
        break;
    default: // ESC = , ESC > , ESC P, ESC \ and the rest: ignored
        break;
    }
}

// ESC ( x, ESC ) x: designate G0 or G1; ESC # 8: fill the screen with E (alignment test).
void ANSITerminalEmulator::escDispatchIntermediate(char32_t intermediate, char32_t final) {
    if (intermediate == U'(' || intermediate == U')') {
        // Only the line-drawing set differs from ASCII here: every other set reads as ASCII.
        m_graphics[intermediate == U'(' ? 0 : 1] = final == U'0';
        updatePrintPath();
        return;
    }
    if (intermediate == U'#' && final == U'8') {
        for (int r = 0; r < m_rows; ++r) {
            TerminalRow& row = mutableRow(r);
            row.assignBlank(m_cols);
            row.fill(0, m_cols, PackedCell::make(U'E', 0));
        }
        m_scrollTop = 0;
        m_scrollBottom = m_rows - 1;
        moveCursorTo(0, 0);
    }
}

// --- Operating-system commands (OSC Ps ; Pt BEL/ST) ---

void ANSITerminalEmulator::oscDispatch(std::string_view text) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) {
        return;
    }
    const std::string_view command = text.substr(0, semicolon);
    // OSC 0 and OSC 2 set the title; icon names, colours, hyperlinks and the rest are ignored.
    if (command == "0" || command == "2") {
        m_windowTitle = std::make_shared<const std::string>(text.substr(semicolon + 1));
    }
}

// --- Text extraction ---

std::string ANSITerminalEmulator::textForRow(TerminalRowView row) {
    return row.text();
}

std::string ANSITerminalEmulator::lineText(int row) const {
    if (row < 0 || row >= m_rows) {
        return {};
    }
    return gridRow(row).text();
}

std::string ANSITerminalEmulator::visibleText() const {
    std::string out;
    for (int r = 0; r < m_rows; ++r) {
        if (r > 0) {
            out.push_back('\n');
        }
        out += gridRow(r).text();
    }
    return out;
}

std::vector<std::shared_ptr<const TerminalRow>> ANSITerminalEmulator::allLines() const {
    std::vector<std::shared_ptr<const TerminalRow>> lines;
    lines.reserve(std::size_t(m_scrollback.size() + m_rows));
    for (int i = 0; i < m_scrollback.size(); ++i) {
        lines.push_back(std::make_shared<const TerminalRow>(m_scrollback[i]));
    }
    for (int r = 0; r < m_rows; ++r) {
        lines.push_back(owned((*m_grid)[slot(r)]));
    }
    return lines;
}

bool ANSITerminalEmulator::checkInvariants(std::string* why) const {
    auto fail = [why](const char* reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    if (m_rows < kMinRows || m_cols < kMinCols) {
        return fail("size below the minimum");
    }
    if (int(m_grid->size()) != m_rows || m_gridOrigin < 0 || m_gridOrigin >= m_rows) {
        return fail("grid does not have rows rows");
    }
    for (const TerminalRowPointer& row : *m_grid) {
        if (!row || row->size() != m_cols) {
            return fail("grid row does not have cols cells");
        }
        if (row.use_count() == 0 && row.get() != m_blankRow.get()) {
            return fail("grid row points at a blank row nobody owns");
        }
    }
    if (m_cursorRow < 0 || m_cursorRow >= m_rows || m_cursorCol < 0 || m_cursorCol >= m_cols) {
        return fail("cursor outside the screen");
    }
    if (m_scrollTop < 0 || m_scrollTop > m_scrollBottom || m_scrollBottom > m_rows - 1) {
        return fail("scroll region outside the screen");
    }
    if (m_scrollback.size() > m_maxScrollback) {
        return fail("scrollback above its limit");
    }
    if (m_parser.pendingByteCount() > 3) {
        return fail("more than 3 held-back UTF-8 bytes");
    }
    if (m_parser.csiBuffer().size() > std::size_t(TerminalParser::kMaxCsiChars)) {
        return fail("control sequence buffer over its limit");
    }
    return true;
}

} // namespace vornterm

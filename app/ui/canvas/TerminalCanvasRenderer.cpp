// The canvas renderer: damage tracking by row identity, whole-line moves, and the pixel work of
// backgrounds, highlights, glyphs and underlines.
#include "app/ui/canvas/TerminalCanvasRenderer.h"

#include "app/ui/TerminalCanvasColors.h"
#include "core/terminal/TerminalCharWidth.h"
#include "core/terminal/TerminalClusters.h"

#include <QFontDatabase>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vornterm {

namespace colors = TerminalCanvasColors;

namespace {

// regularFontFor tries these families in order and uses the first one that is installed; if none
// is, it falls back to the system fixed font.
constexpr const char* kPreferredFamilies[] = {"GeistMono-Regular", "Geist Mono", "SFMono-Regular",
                                              "Menlo-Regular"};

// A font with a trait added; Qt falls back to a synthesised face when the family has none.
QFont derived(const QFont& base, bool bold, bool italic) {
    QFont font = base;
    if (bold) {
        font.setWeight(QFont::Bold);
    }
    if (italic) {
        font.setItalic(true);
    }
    return font;
}

// x · a / 255 for each of the four channels at once.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    // The 0xff00ff lanes (red and blue) are multiplied together in one 32-bit word, then alpha and
    // green in a second. Adding t >> 8 and 0x80 before the shift divides by 255 with rounding.
    // Example: channel 255 times a 255 gives 65025; adding 254 and 128 gives 65407, which shifts
    // down to 255.
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// Premultiplied source over destination.
inline std::uint32_t over(std::uint32_t source, std::uint32_t destination) {
    // In premultiplied colours no channel of the source exceeds its alpha, so the sum stays within
    // a byte.
    return source + byteMul(destination, 255 - (source >> 24));
}

using Look = TerminalCanvasRenderer::Look;

// The face index holds bold as bit 0 and italic as bit 1. This matches the order of m_faces set in
// setFontSize: regular, bold, italic, bold italic.
Look lookOf(const TerminalCellAttributes& attributes) {
    return Look{colors::premultipliedBackground(attributes),
                colors::premultipliedForeground(attributes),
                (attributes.bold ? 1 : 0) | (attributes.italic ? 2 : 0), attributes.underline};
}

#if defined(__SSE2__)
// x / 255 for 16-bit lanes holding products of two bytes, rounded as byteMul rounds.
inline __m128i divide255(__m128i x) {
    // Uses the same rounding as byteMul: add 128, add the high byte, then shift by 8.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels (as 16-bit lanes) of the colour at two coverages over two destination pixels.
inline __m128i blendTwo(__m128i colour16, __m128i coverage16, __m128i destination16) {
    // Coverage times colour gives the premultiplied source. Its alpha lane (word 3 for the first
    // pixel, word 7 for the second) is copied to all four channels of that pixel, and the
    // destination is then scaled by 255 minus that alpha.
    const __m128i source = divide255(_mm_mullo_epi16(colour16, coverage16));
    __m128i alpha = _mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(source, divide255(_mm_mullo_epi16(destination16, inverse)));
}
#endif

// A coloured line of coverage over `count` destination pixels.
inline void blendCoverage(std::uint32_t* out, const std::uint8_t* coverage, int count,
                          std::uint32_t colour) {
    // SSE2 handles four pixels per step and the scalar loop handles the rest, or every pixel when
    // SSE2 is not available; both paths round the same way.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The colour's four bytes are widened to 16-bit lanes, once for each of two pixels.
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + i, 4);
        // Four zero coverages leave the destination as it is, so blank runs of a glyph are skipped
        // without loading pixels.
        if (four == 0) {
            continue;
        }
        __m128i spread = _mm_cvtsi32_si128(int(four));
        spread = _mm_unpacklo_epi8(spread, spread);  // c0 c0 c1 c1 …
        spread = _mm_unpacklo_epi16(spread, spread); // c0 ×4, c1 ×4, …
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i low = blendTwo(colour16, _mm_unpacklo_epi8(spread, zero),
                                     _mm_unpacklo_epi8(destination, zero));
        const __m128i high = blendTwo(colour16, _mm_unpackhi_epi8(spread, zero),
                                      _mm_unpackhi_epi8(destination, zero));
        // Packs the lanes back to bytes with saturation.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        out[i] = over(byteMul(colour, coverage[i]), out[i]);
    }
}

bool sameContent(TerminalRowView a, TerminalRowView b) {
    // Rows of different lengths never match. Two narrow rows with the same stored count are
    // compared byte for byte. Otherwise scalars and attributes are compared column by column up to
    // the larger stored count.
    if (a.size() != b.size()) {
        return false;
    }
    const int stored = std::max(a.storedCount(), b.storedCount());
    if (a.isNarrow() && b.isNarrow() && a.storedCount() == b.storedCount()) {
        return std::memcmp(a.bytes(), b.bytes(), std::size_t(stored)) == 0;
    }
    for (int col = 0; col < stored; ++col) {
        if (a.scalar(col) != b.scalar(col) || !(a.attributes(col) == b.attributes(col))) {
            return false;
        }
    }
    return true;
}

// The cell value a column shows and how many columns it takes; 0 for a column drawn by the one
// before it.
struct CellShape {
    char32_t value;
    int columns;
};

// Gives a column's value and width: 1 for anything below U+1100, 0 for the continuation of a wide
// character, and otherwise 2 only when the character width of the cluster's base is 2.
inline CellShape shapeOf(PackedCell cell) {
    const char32_t value = cell.scalar();
    if (value < 0x1100) { // nothing below the first Hangul jamo is wide
        return CellShape{value, 1};
    }
    if (value == kWideContinuation) {
        return CellShape{value, 0};
    }
    return CellShape{value, terminalCharWidth(TerminalClusters::base(value)) == 2 ? 2 : 1};
}

} // namespace

TerminalCanvasRenderer::TerminalCanvasRenderer() {
    // setFontSize ends by calling setSize, which builds the image, the metrics and the glyph cache
    // for the starting size of 13.
    m_background = colors::premultiplied(colors::defaultBackground());
    setFontSize(13);
}

QFont TerminalCanvasRenderer::regularFontFor(double fontSize) {
    // The pixel size is rounded and is at least 1: 13.4 gives 13.
    const int pixels = std::max(1, int(std::lround(fontSize)));
    const QStringList families = QFontDatabase::families();
    for (const char* name : kPreferredFamilies) {
        if (families.contains(QString::fromUtf8(name))) {
            QFont font(QString::fromUtf8(name));
            font.setPixelSize(pixels);
            font.setStyleHint(QFont::Monospace);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

void TerminalCanvasRenderer::setFontSize(double fontSize) {
    m_fontSize = fontSize;
    const QFont regular = regularFontFor(fontSize);
    m_faces = {regular, derived(regular, true, false), derived(regular, false, true),
               derived(regular, true, true)};
    const QFontMetricsF metrics(regular);
    m_ascent = metrics.ascent();
    // Width is the advance of W rounded up to a tenth, at least 6: an advance of 7.83 gives 7.9.
    // Height is ascent plus descent plus leading plus 3, rounded up, at least 13.
    m_cellWidth =
        std::max(std::ceil(metrics.horizontalAdvance(QStringLiteral("W")) * 10) / 10, 6.0);
    m_cellHeight =
        std::max(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading() + 3), 13.0);
    m_underlinePos = metrics.underlinePos();
    m_underlinePixels = std::max(1, int(std::lround(metrics.lineWidth())));
    // Re-applies the current size so that the row height, the glyph cache and the image follow the
    // new font. m_glyphsFontSize no longer equals m_fontSize, so setSize does not return early.
    setSize(m_size, m_dpr);
}

void TerminalCanvasRenderer::setSize(QSize size, qreal devicePixelRatio) {
    // Does nothing when the size, the ratio and the font are unchanged and an image already
    // exists.
    if (size == m_size && devicePixelRatio == m_dpr && !m_image.isNull() &&
        m_glyphsFontSize == m_fontSize) {
        return;
    }
    m_glyphsFontSize = m_fontSize;
    m_size = size;
    // A ratio of zero or below is treated as 1.
    m_dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    m_rowPixels = std::max(1, int(std::lround(m_cellHeight * m_dpr)));
    m_topPixels = int(std::lround(kVerticalPadding * m_dpr));
    // Recomputed at the device ratio, which replaces the value setFontSize set.
    m_underlinePixels =
        std::max(1, int(std::lround(QFontMetricsF(m_faces[0]).lineWidth() * m_dpr)));
    const QSize pixels(std::max(1, int(std::ceil(size.width() * m_dpr))),
                       std::max(1, int(std::ceil(size.height() * m_dpr))));
    // The image is reallocated only when its pixel size changes. In every case invalidate below
    // makes the next render repaint all of it, because the old pixels were laid out with the old
    // metrics.
    if (m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    m_image.setDevicePixelRatio(m_dpr);
    m_width = m_image.width();
    m_height = m_image.height();
    m_bits = reinterpret_cast<std::uint32_t*>(m_image.bits());
    m_stride = int(m_image.bytesPerLine() / 4);
    // Column edges depend on the cell width and the ratio, so the next render rebuilds them.
    m_columnEdges.clear();
    TerminalGlyphCache::Metrics metrics;
    metrics.faces = m_faces;
    metrics.ascent = m_ascent;
    metrics.cellWidth = m_cellWidth;
    metrics.rowHeight = m_rowPixels;
    metrics.devicePixelRatio = m_dpr;
    // One eighth of a cell in device pixels, at least 1: cell width 7.9 at ratio 2 gives 1.975,
    // which rounds to 2.
    metrics.lineWidth = std::max(1, int(std::lround(m_cellWidth * m_dpr / 8)));
    m_glyphs.reset(metrics);
    invalidate();
}

void TerminalCanvasRenderer::invalidate() {
    // An empty record makes render treat the next frame as fresh: the padding is refilled, every
    // row is redrawn and the whole widget is damaged.
    m_drawn.clear();
}

void TerminalCanvasRenderer::ensureColumnEdges(int cols) {
    // The table only grows; a longer table left from a wider grid is kept.
    if (int(m_columnEdges.size()) >= cols + 1) {
        return;
    }
    m_columnEdges.resize(std::size_t(cols) + 1);
    // Each edge is rounded from its exact position rather than summed from rounded widths, so
    // neighbouring cells share an edge with no gap or overlap. At cell width 7.9 and ratio 2,
    // cells come out 15 or 16 pixels wide.
    for (int c = 0; c <= cols; ++c) {
        m_columnEdges[std::size_t(c)] =
            int(std::lround((kHorizontalPadding + c * m_cellWidth) * m_dpr));
    }
}

QRect TerminalCanvasRenderer::logicalRect(int left, int top, int right, int bottom) const {
    // Converts device pixels to logical ones, rounding the start down and the end up so the
    // rectangle covers every touched pixel. At ratio 2, device pixels 0 to 31 become 0 to 16.
    const int l = int(std::floor(left / m_dpr));
    const int t = int(std::floor(top / m_dpr));
    const int r = int(std::ceil(right / m_dpr));
    const int b = int(std::ceil(bottom / m_dpr));
    return QRect(l, t, r - l, b - t);
}

QRect TerminalCanvasRenderer::rowRect(int row) const {
    return logicalRect(0, rowTop(row), m_width, rowTop(row + 1));
}

bool TerminalCanvasRenderer::shows(const DrawnRow& drawn, const WantedRow& wanted) {
    // Selection and search hits must match exactly. A screen row matches only the same row object,
    // compared by pointer; a history row matches when its kept copy has the same content.
    if (!drawn.valid || drawn.selectionFrom != wanted.selectionFrom ||
        drawn.selectionTo != wanted.selectionTo || drawn.hits != wanted.hits) {
        return false;
    }
    if (wanted.screenRow) {
        return drawn.screenRow == wanted.screenRow;
    }
    return drawn.copy && sameContent(*drawn.copy, wanted.view);
}

QRegion TerminalCanvasRenderer::render(const TerminalRenderFrame& frame) {
    // With no snapshot or no image nothing is drawn, and the returned damage is empty.
    m_stats = {};
    QRegion damage;
    if (!frame.snapshot || m_image.isNull()) {
        return damage;
    }
    const TerminalSnapshot& snapshot = *frame.snapshot;
    const int rows = snapshot.rows();
    const int scrollback = snapshot.scrollback().size();
    const TerminalGridView grid = snapshot.grid();
    ensureColumnEdges(snapshot.cols());

    const bool fresh = m_drawn.empty();
    if (fresh) {
        // Everything outside the rows shows the plain background; the rows fill their own bands.
        const int rowsTop = std::clamp(rowTop(0), 0, m_height);
        const int rowsBottom = std::clamp(rowTop(std::max(rows, 0)), rowsTop, m_height);
        std::fill_n(m_bits, std::size_t(m_stride) * std::size_t(rowsTop), m_background);
        std::fill(m_bits + std::size_t(m_stride) * std::size_t(rowsBottom),
                  m_bits + std::size_t(m_stride) * std::size_t(m_height), m_background);
        damage += QRect(QPoint(0, 0), m_size);
    }

    std::vector<WantedRow> wanted(std::size_t(std::max(rows, 0)));
    for (int i = 0; i < rows; ++i) {
        WantedRow& row = wanted[std::size_t(i)];
        const int line = frame.firstLine + i;
        row.lineIndex = line;
        if (line >= scrollback && line - scrollback < grid.size()) {
            row.screenRow = grid.rowPointer(line - scrollback);
            row.view = row.screenRow->view();
        } else {
            row.view = snapshot.line(line);
        }
        const int n = row.view.size();
        // The selection's first and last lines start and end at its columns, and lines in between
        // take the whole row. The end is clamped to the row, and when to < from the row stays
        // unselected.
        if (frame.selection && frame.selection->startLine <= line &&
            line <= frame.selection->endLine) {
            const int from = line == frame.selection->startLine ? frame.selection->startCol : 0;
            const int to =
                line == frame.selection->endLine ? std::min(frame.selection->endCol, n - 1) : n - 1;
            if (to >= from) {
                row.selectionFrom = from;
                row.selectionTo = to;
            }
        }
        // Each match on this line becomes its start, its length, and 1 if it is the active match
        // or 0 if not.
        if (frame.searchMatches) {
            const auto& matches = *frame.searchMatches;
            for (std::size_t k = 0; k < matches.size(); ++k) {
                if (matches[k].lineIndex == line) {
                    row.hits.push_back({matches[k].columnStart, matches[k].length,
                                        int(k) == frame.activeSearchMatchIndex ? 1 : 0});
                }
            }
        }
    }

    // When the number of rows changes, every record is dropped and all rows are redrawn.
    if (int(m_drawn.size()) != rows) {
        m_drawn.assign(std::size_t(std::max(rows, 0)), DrawnRow{});
    }

    // Whole-line moves: output scrolling the screen up, or the view moving through the history.
    int unchanged = 0;
    for (int i = 0; i < rows; ++i) {
        unchanged += shows(m_drawn[std::size_t(i)], wanted[std::size_t(i)]) ? 1 : 0;
    }
    // A shift is tried only when at least two rows changed and there are more than two rows. For
    // each k from 1, it checks whether old row k shows new row 0 (content moved up) or old row 0
    // shows new row k (content moved down). Up is checked first. The shift is kept only if more
    // rows line up than without moving.
    if (unchanged < rows - 1 && rows > 2) {
        int bestShift = 0;
        int bestMatches = unchanged;
        for (int k = 1; k < rows; ++k) {
            // Up by k: the new row i is the old row i + k; down by k: the new row i + k is the old
            // i.
            if (shows(m_drawn[std::size_t(k)], wanted[0]) ||
                shows(m_drawn[0], wanted[std::size_t(k)])) {
                const bool up = shows(m_drawn[std::size_t(k)], wanted[0]);
                int matches = 0;
                for (int i = 0; i + k < rows; ++i) {
                    matches += up ? shows(m_drawn[std::size_t(i + k)], wanted[std::size_t(i)])
                                  : shows(m_drawn[std::size_t(i)], wanted[std::size_t(i + k)]);
                }
                if (matches > bestMatches) {
                    bestMatches = matches;
                    bestShift = up ? k : -k;
                }
                // Only the first k at which either end lines up is counted; larger shifts are not
                // tried.
                break;
            }
        }
        // Example: on a 24-row screen, one line of output lines up at k 1. If every other row
        // object stays the same, 23 rows match, so the pixels move up one row and only the bottom
        // row is redrawn. The whole band counts as damage because every row's pixels moved.
        if (bestShift != 0) {
            moveRows(bestShift, rows);
            m_stats.linesMoved = bestMatches;
            damage += logicalRect(0, rowTop(0), m_width, rowTop(rows));
        }
    }

    for (int i = 0; i < rows; ++i) {
        // A row that its record already shows keeps its pixels as they are.
        if (shows(m_drawn[std::size_t(i)], wanted[std::size_t(i)])) {
            continue;
        }
        drawRow(i, wanted[std::size_t(i)]);
        DrawnRow& drawn = m_drawn[std::size_t(i)];
        const WantedRow& row = wanted[std::size_t(i)];
        drawn.valid = true;
        drawn.screenRow = row.screenRow;
        // Screen rows are matched by pointer, so only history rows keep a copy of their content
        // for the next comparison.
        drawn.copy = row.screenRow ? nullptr : std::make_shared<const TerminalRow>(row.view);
        drawn.selectionFrom = row.selectionFrom;
        drawn.selectionTo = row.selectionTo;
        drawn.hits = row.hits;
        damage += rowRect(i);
        ++m_stats.rowsDrawn;
    }
    return damage;
}

void TerminalCanvasRenderer::moveRows(int lines, int rows) {
    // count rows survive the move. Up (lines > 0) copies the pixels from row lines onward to row
    // 0; down copies from row 0 onward to row -lines. The two ranges overlap, which is why memmove
    // is used.
    const int count = rows - std::abs(lines);
    const int height = count * m_rowPixels;
    const int from = lines > 0 ? rowTop(lines) : rowTop(0);
    const int to = lines > 0 ? rowTop(0) : rowTop(-lines);
    // When no row survives, or the rows reach past the bottom of the image, nothing is moved and
    // every record is dropped, so all rows are redrawn.
    if (height > 0 && rowTop(rows) <= m_height) {
        std::memmove(m_bits + std::size_t(to) * std::size_t(m_stride),
                     m_bits + std::size_t(from) * std::size_t(m_stride),
                     std::size_t(height) * std::size_t(m_stride) * sizeof(std::uint32_t));
    } else {
        m_drawn.assign(m_drawn.size(), DrawnRow{});
        return;
    }
    if (lines > 0) {
        // The records rotate with the pixels, and the vacated slots are emptied so they get
        // redrawn. Example: lines -2 with 24 rows rotates the last two records to the front and
        // empties slots 0 and 1.
        std::rotate(m_drawn.begin(), m_drawn.begin() + lines, m_drawn.begin() + rows);
        for (int i = count; i < rows; ++i) {
            m_drawn[std::size_t(i)] = DrawnRow{};
        }
    } else {
        std::rotate(m_drawn.begin(), m_drawn.begin() + (rows + lines), m_drawn.begin() + rows);
        for (int i = 0; i < -lines; ++i) {
            m_drawn[std::size_t(i)] = DrawnRow{};
        }
    }
}

void TerminalCanvasRenderer::fillSpan(int left, int right, int top, int bottom,
                                      std::uint32_t colour) {
    // The span is clipped to the image. Colour 0, which is fully transparent when premultiplied,
    // draws nothing.
    left = std::max(left, 0);
    right = std::min(right, m_width);
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom || colour == 0) {
        return;
    }
    // An opaque colour is written directly; a translucent one is blended over the existing pixels.
    const bool opaque = (colour >> 24) == 255;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* line = m_bits + std::size_t(y) * std::size_t(m_stride);
        if (opaque) {
            std::fill(line + left, line + right, colour);
        } else {
            for (int x = left; x < right; ++x) {
                line[x] = over(colour, line[x]);
            }
        }
    }
}

void TerminalCanvasRenderer::blendGlyph(const TerminalGlyph& glyph, int x, int top,
                                        std::uint32_t colour) {
    // The glyph box is clipped to the image and to this row's band, so a glyph that reaches above
    // or below its row never paints over a neighbouring row.
    const int rowBottom = std::min(top + m_rowPixels, m_height);
    const int x0 = std::max(x + glyph.left, 0);
    const int x1 = std::min(x + glyph.left + glyph.width, m_width);
    const int y0 = std::max(top + glyph.top, std::max(top, 0));
    const int y1 = std::min(top + glyph.top + glyph.height, rowBottom);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const int boxLeft = x + glyph.left;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* line = m_bits + std::size_t(y) * std::size_t(m_stride);
        const int glyphLine = y - top - glyph.top;
        // The span for this glyph line limits the blended columns to its first and second offsets
        // from the box's left edge.
        const auto span = glyph.spans[std::size_t(glyphLine)];
        const int from = std::max(x0, boxLeft + span.first);
        const int to = std::min(x1, boxLeft + span.second);
        const std::size_t sourceRow = std::size_t(glyphLine) * std::size_t(glyph.width);
        // Coloured glyphs hold premultiplied pixels that are composited as they are, skipping
        // fully transparent ones. Other glyphs are coverage masks tinted with the colour.
        if (glyph.coloured) {
            const std::uint32_t* source = glyph.pixels.data() + sourceRow + (from - boxLeft);
            for (int px = from; px < to; ++px, ++source) {
                if (*source != 0) {
                    line[px] = over(*source, line[px]);
                }
            }
            continue;
        }
        if (to > from) {
            blendCoverage(line + from, glyph.coverage.data() + sourceRow + (from - boxLeft),
                          to - from, colour);
        }
    }
}

void TerminalCanvasRenderer::drawRow(int slot, const WantedRow& row) {
    // Rows that start below the image are skipped.
    const int top = rowTop(slot);
    const int bottom = top + m_rowPixels;
    if (top >= m_height) {
        return;
    }
    const TerminalRowView view = row.view;
    // Columns beyond the edge table are not drawn; n bounds every column used below.
    const int n = std::min(view.size(), int(m_columnEdges.size()) - 1);
    const int stored = std::min(view.storedCount(), n);
    const auto edge = [this](int col) { return m_columnEdges[std::size_t(col)]; };
    // Writes an opaque colour over every pixel line of the row band, clipped to the image.
    const auto store = [this, top, bottom](int left, int right, std::uint32_t colour) {
        left = std::max(left, 0);
        right = std::min(right, m_width);
        for (int y = top; y < std::min(bottom, m_height) && left < right; ++y) {
            std::uint32_t* line = m_bits + std::size_t(y) * std::size_t(m_stride);
            std::fill(line + left, line + right, colour);
        }
    };

    // Renditions resolve once per palette slot of the row.
    const Look plain = lookOf(TerminalCellAttributes::defaultAttributes());
    // Narrow rows carry no palette, so every column takes the plain look. Otherwise each palette
    // slot is resolved into m_looks once per row, with slot 0 as the plain look.
    if (!view.isNarrow()) {
        m_looks.resize(std::size_t(view.paletteSize()) + 1);
        m_looks[0] = plain;
        for (int s = 1; s <= view.paletteSize(); ++s) {
            m_looks[std::size_t(s)] = lookOf(view.attributesForSlot(std::uint32_t(s)));
        }
    }
    const Look* looks = m_looks.data();
    const auto lookAt = [&](int col) -> const Look& {
        return view.isNarrow() ? plain : looks[view.cells()[col].slot()];
    };

    // 1. Backgrounds, one fill per run of equal colour; every pixel of the band is written once
    // (cells with no fill of their own and the padding take the plain background).
    store(0, edge(0), m_background);
    // Right of the last stored column the plain background fills out to the image edge; for narrow
    // rows this covers the whole row.
    store(edge(view.isNarrow() ? 0 : stored), m_width, m_background);
    if (!view.isNarrow()) {
        for (int col = 0; col < stored;) {
            const std::uint32_t colour = lookAt(col).background;
            int end = col + 1;
            while (end < stored && lookAt(end).background == colour) {
                ++end;
            }
            // An opaque run is written directly. A translucent run is first laid over the plain
            // background and then blended, so the result does not depend on what the band held
            // before.
            if ((colour >> 24) == 255) {
                store(edge(col), edge(end), colour);
            } else {
                store(edge(col), edge(end), m_background);
                fillSpan(edge(col), edge(end), top, bottom, colour);
            }
            col = end;
        }
    }
    // 2. Search hits, then 3. the selection.
    for (const auto& hit : row.hits) {
        const int from = std::clamp(hit[0], 0, n);
        const int to = std::clamp(hit[0] + hit[1], 0, n);
        fillSpan(
            edge(from), edge(to), top, bottom,
            colors::premultiplied(hit[2] ? colors::activeSearchMatch() : colors::searchMatch()));
    }
    // The selection is drawn only when its start lies inside the row; its end column is inclusive.
    if (row.selectionFrom >= 0 && row.selectionFrom < n) {
        fillSpan(edge(row.selectionFrom), edge(std::min(row.selectionTo + 1, n)), top, bottom,
                 colors::premultiplied(colors::selection()));
    }
    // 4. Text and underlines.
    const int underlineTop =
        top + int(std::lround((1 + m_ascent + m_underlinePos) * m_dpr - m_underlinePixels / 2.0));
    // The underline is centred on the font's underline position, scaled to device pixels, by
    // taking off half its thickness.
    for (int col = 0; col < stored; ++col) {
        const PackedCell cell = view.isNarrow() ? PackedCell{view.bytes()[col]} : view.cells()[col];
        const CellShape shape = shapeOf(cell);
        // The second column of a wide character is skipped, because its first column draws across
        // both.
        if (shape.columns == 0) {
            continue;
        }
        const Look& look = lookAt(col);
        const int end = std::min(col + shape.columns, n);
        // Spaces, null and control values below U+0020 get no glyph, but their underline is still
        // drawn.
        if (shape.value != U' ' && shape.value != 0 &&
            (shape.value > 0x1F || shape.value >= kWideContinuation)) {
            // The glyph is requested at the device-pixel width of its columns, so a wide glyph
            // fills both cells and its width follows the rounded edges.
            const TerminalGlyph& glyph =
                m_glyphs.glyph(shape.value, look.face, shape.columns, edge(end) - edge(col));
            if (!glyph.isEmpty()) {
                blendGlyph(glyph, edge(col), top, look.foreground);
            }
        }
        if (look.underline) {
            // The underline is cut off at the bottom of the row.
            fillSpan(edge(col), edge(end), underlineTop,
                     std::min(underlineTop + m_underlinePixels, bottom), look.foreground);
        }
    }
}

} // namespace vornterm

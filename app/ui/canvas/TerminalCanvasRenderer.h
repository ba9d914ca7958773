// Draws a snapshot's rows into an image the canvas widget copies to the screen. Keeps what each
// row of the image shows and redraws only rows whose content, selection or search hits changed;
// when the screen scrolled by whole lines it moves the pixels and draws only the new rows.
#pragma once

#include "app/ui/canvas/TerminalGlyphCache.h"
#include "core/terminal/TerminalSearchMatch.h"
#include "core/terminal/TerminalSnapshot.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

namespace vornterm {

// An ordered selection in absolute lines; both end columns are included.
struct TerminalSelectionSpan {
    int startLine = 0;
    int startCol = 0;
    int endLine = 0;
    int endCol = 0;
};

// What one frame shows.
struct TerminalRenderFrame {
    const TerminalSnapshot* snapshot = nullptr;
    int firstLine = 0; // absolute index of the top row
    std::optional<TerminalSelectionSpan> selection;
    const std::vector<TerminalSearchMatch>* searchMatches = nullptr;
    int activeSearchMatchIndex = -1;
};

class TerminalCanvasRenderer {
public:
    static constexpr double kHorizontalPadding = 10;
    static constexpr double kVerticalPadding = 8;

    // The resolved look of one rendition: premultiplied colours (a background of 0 is no fill).
    struct Look {
        std::uint32_t background = 0;
        std::uint32_t foreground = 0;
        int face = 0;
        bool underline = false;
    };

    struct Stats {
        int rowsDrawn = 0;
        int linesMoved = 0; // rows whose pixels were moved instead of drawn
    };

    TerminalCanvasRenderer();

    // The font the canvas picks for a size, before traits.
    static QFont regularFontFor(double fontSize);

    void setFontSize(double fontSize);
    // The size of the widget in logical pixels and its device pixel ratio.
    void setSize(QSize size, qreal devicePixelRatio);
    // Forgets what the image shows: the next frame draws every row.
    void invalidate();

    // Brings the image up to date with the frame and returns the area that changed, in logical
    // pixels.
    QRegion render(const TerminalRenderFrame& frame);
    const QImage& image() const { return m_image; }
    const Stats& lastStats() const { return m_stats; }

    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    double ascent() const { return m_ascent; }
    const QFont& font(TerminalGlyphCache::Face face) const { return m_faces[std::size_t(face)]; }
    // The band of screen row `row` in logical pixels, as the image draws it.
    QRect rowRect(int row) const;

private:
    struct DrawnRow {
        bool valid = false;
        std::shared_ptr<const TerminalRow> screenRow; // a row of the screen, compared by identity
        std::shared_ptr<const TerminalRow> copy;      // a scrollback line, compared by content
        int selectionFrom = -1;
        int selectionTo = -1;
        std::vector<std::array<int, 3>> hits; // start, length, active
    };
    struct WantedRow {
        std::shared_ptr<const TerminalRow> screenRow;
        TerminalRowView view;
        int lineIndex = 0;
        int selectionFrom = -1;
        int selectionTo = -1;
        std::vector<std::array<int, 3>> hits;
    };

    static bool shows(const DrawnRow& drawn, const WantedRow& wanted);
    // Moves the rows of the image by `lines` (positive: up) and their records with them.
    void moveRows(int lines, int rows);
    void drawRow(int slot, const WantedRow& row);
    void ensureColumnEdges(int cols);
    int rowTop(int slot) const { return m_topPixels + slot * m_rowPixels; }
    QRect logicalRect(int left, int top, int right, int bottom) const;

    // Pixel operations on the image, clipped to it.
    void fillSpan(int left, int right, int top, int bottom, std::uint32_t premultiplied);
    void blendGlyph(const TerminalGlyph& glyph, int x, int rowTop, std::uint32_t colour);

    std::array<QFont, 4> m_faces;
    double m_fontSize = 0;
    double m_glyphsFontSize = -1; // the size the glyphs and geometry were made for
    double m_ascent = 0;
    double m_cellWidth = 8;
    double m_cellHeight = 17;
    double m_underlinePos = 1;
    int m_underlinePixels = 1;
    qreal m_dpr = 1;
    QSize m_size;
    QImage m_image;
    std::uint32_t* m_bits = nullptr;
    int m_stride = 0; // in pixels
    int m_width = 0;  // of the image, in device pixels
    int m_height = 0;
    int m_rowPixels = 17;
    int m_topPixels = 8;
    std::vector<int> m_columnEdges; // device x of each column's left edge, and of the end
    std::vector<DrawnRow> m_drawn;
    std::vector<Look> m_looks; // the row being drawn: its palette resolved
    TerminalGlyphCache m_glyphs;
    std::uint32_t m_background = 0;
    Stats m_stats;
};

} // namespace vornterm

// The earlier full-frame drawing of the canvas.
#include "bench/ui/LegacyCanvasPaint.h"

#include "app/ui/TerminalCanvasColors.h"
#include "app/ui/canvas/TerminalCanvasRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <string>

namespace vornterm::bench {

namespace colors = TerminalCanvasColors;

namespace {

char32_t displayScalar(char32_t scalar) {
    // An empty cell holds 0 and is drawn as a space, so trimming and the all-spaces check treat it
    // as blank.
    return scalar == 0 ? U' ' : scalar;
}

// Eight fonts indexed by face * 2 + underline, where face = bold + 2 * italic; for example, bold
// italic underlined gives face 3 and index 7.
struct Fonts {
    explicit Fonts(double fontSize) {
        const QFont regular = TerminalCanvasRenderer::regularFontFor(fontSize);
        QFont bold = regular;
        bold.setWeight(QFont::Bold);
        QFont italic = regular;
        italic.setItalic(true);
        QFont boldItalic = bold;
        boldItalic.setItalic(true);
        const QFont* faces[] = {&regular, &bold, &italic, &boldItalic};
        for (std::size_t face = 0; face < 4; ++face) {
            run[face * 2] = *faces[face];
            run[face * 2 + 1] = *faces[face];
            run[face * 2 + 1].setUnderline(true);
        }
        const QFontMetricsF metrics(regular);
        ascent = metrics.ascent();
        // The width of "W" is rounded up to a tenth of a pixel, with a floor of 6; for example,
        // 7.23 becomes 7.3.
        cellWidth =
            std::max(std::ceil(metrics.horizontalAdvance(QStringLiteral("W")) * 10) / 10, 6.0);
        // Ascent plus descent plus leading plus 3, rounded up, with a floor of 13; for example,
        // 11.5 + 3.2 + 0 + 3 = 17.7 gives 18.
        cellHeight =
            std::max(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading() + 3), 13.0);
    }
    std::array<QFont, 8> run;
    double ascent = 0;
    double cellWidth = 8;
    double cellHeight = 17;
};

void drawRow(QPainter& painter, const Fonts& fonts, TerminalRowView row, double y) {
    const int n = row.size();
    // Ten pixels of left margin; column 3 with a cell width of 8 starts at x = 34.
    const auto left = [&fonts](int col) { return 10 + col * fonts.cellWidth; };
    for (int col = 0; col < n;) {
        // The first pass fills backgrounds, merging neighbouring cells whose resolved colours are
        // equal, even when their other attributes differ; cells with no colour keep the frame's
        // default fill.
        const std::optional<QColor> color = colors::resolveBackground(row.attributes(col));
        int end = col + 1;
        while (end < n && colors::resolveBackground(row.attributes(end)) == color) {
            ++end;
        }
        if (color) {
            painter.fillRect(
                QRectF(left(col), y, (end - col) * fonts.cellWidth + 0.5, fonts.cellHeight + 0.5),
                *color);
        }
        col = end;
    }
    // Trailing blank cells are dropped unless they are underlined, since an underline still shows
    // on a space.
    int last = n;
    while (last > 0 && displayScalar(row.scalar(last - 1)) == U' ' &&
           !row.attributes(last - 1).underline) {
        --last;
    }
    std::u32string runText;
    // The second pass lays out text in runs of equal attributes; text is drawn after all
    // backgrounds, so a fill never covers glyphs.
    for (int col = 0; col < last;) {
        const TerminalCellAttributes& attributes = row.attributes(col);
        int end = col + 1;
        while (end < last && row.attributes(end) == attributes) {
            ++end;
        }
        runText.clear();
        bool onlySpaces = true;
        for (int c = col; c < end; ++c) {
            const char32_t scalar = displayScalar(row.scalar(c));
            onlySpaces = onlySpaces && scalar == U' ';
            runText.push_back(scalar);
        }
        // A run of spaces only is skipped unless it is underlined.
        if (!onlySpaces || attributes.underline) {
            const int face = (attributes.bold ? 1 : 0) + (attributes.italic ? 2 : 0);
            painter.setFont(fonts.run[std::size_t(face * 2 + (attributes.underline ? 1 : 0))]);
            painter.setPen(colors::resolveForeground(attributes));
            painter.drawText(QPointF(left(col), y + 1 + fonts.ascent),
                             QString::fromUcs4(runText.data(), qsizetype(runText.size())));
        }
        col = end;
    }
}

} // namespace

void legacyPaintFrame(QImage& target, const TerminalSnapshot& snapshot, double fontSize) {
    // Static, so the fonts are built on the first call from that call's fontSize and reused by
    // every later call.
    static const Fonts fonts(fontSize);
    QPainter painter(&target);
    painter.fillRect(target.rect(), colors::defaultBackground());
    const int rows = snapshot.rows();
    const int first = snapshot.totalLineCount() - rows;
    for (int i = 0; i < rows; ++i) {
        drawRow(painter, fonts, snapshot.line(first + i), 8 + i * fonts.cellHeight);
    }
}

} // namespace vornterm::bench

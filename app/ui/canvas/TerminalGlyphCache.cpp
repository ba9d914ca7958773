// Rasterising and keeping glyphs.
#include "app/ui/canvas/TerminalGlyphCache.h"

#include "app/ui/canvas/TerminalBoxDrawing.h"
#include "core/terminal/TerminalClusters.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vornterm {

namespace {

// Beyond this many glyphs the cache starts again, so a stream of ever new characters cannot make
// it grow without bound.
constexpr std::size_t kMaxGlyphs = 16384;

} // namespace

void TerminalGlyphCache::reset(const Metrics& metrics) {
    m_metrics = metrics;
    for (auto& face : m_ascii) {
        for (auto& glyph : face) {
            glyph.reset();
        }
    }
    m_asciiCount = 0;
    m_glyphs.clear();
}

QString TerminalGlyphCache::textOf(char32_t value) {
    if (isClusterId(value)) {
        const std::u32string_view scalars = TerminalClusters::scalars(value);
        return QString::fromUcs4(scalars.data(), qsizetype(scalars.size()));
    }
    if (value == kWideContinuation) {
        return {};
    }
    return QString::fromUcs4(&value, 1);
}

const TerminalGlyph& TerminalGlyphCache::glyph(char32_t value, int face, int columns,
                                               int pixelWidth) {
    face &= 3;
    if (value < 128 && columns == 1) {
        auto& slot = m_ascii[std::size_t(face)][value];
        if (!slot) {
            slot = std::make_unique<TerminalGlyph>(rasterise(value, face, 1, pixelWidth));
            ++m_asciiCount;
        }
        return *slot;
    }
    const bool shape = TerminalBoxDrawing::isDrawnShape(value);
    // Text glyphs do not depend on the cell's exact width; shapes fill it.
    const std::uint64_t key = std::uint64_t(value) | std::uint64_t(face) << 22 |
                              std::uint64_t(columns & 3) << 24 |
                              (shape ? std::uint64_t(pixelWidth & 0xffff) << 26 : 0);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end()) {
        return *found->second;
    }
    if (m_glyphs.size() >= kMaxGlyphs) {
        m_glyphs.clear();
    }
    auto glyph = std::make_unique<TerminalGlyph>(rasterise(value, face, columns, pixelWidth));
    return *m_glyphs.emplace(key, std::move(glyph)).first->second;
}

TerminalGlyph TerminalGlyphCache::rasterise(char32_t value, int face, int columns,
                                            int pixelWidth) const {
    const int height = std::max(m_metrics.rowHeight, 1);
    const double dpr = m_metrics.devicePixelRatio;
    const bool shape = TerminalBoxDrawing::isDrawnShape(value);
    // Text gets a margin on both sides for glyphs that reach past their cell (italics, fallback
    // fonts wider than the cell).
    const int margin = shape ? 0 : height;
    const int cellPixels = shape ? std::max(pixelWidth, 1)
                                 : int(std::ceil(m_metrics.cellWidth * dpr)) * std::max(columns, 1);
    QImage image(cellPixels + 2 * margin, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (shape) {
            TerminalBoxDrawing::drawShape(painter, value, QRect(0, 0, cellPixels, height),
                                          m_metrics.lineWidth);
        } else {
            // Drawn in pure red: a glyph that comes out with green or blue in it is a colour
            // glyph (emoji); any other is coverage, read from the red channel.
            painter.scale(dpr, dpr);
            const QFont& font = m_metrics.faces[std::size_t(face)];
            const QString text = textOf(value);
            // A wide character whose glyph is narrower than its two cells sits in their middle.
            double indent = 0;
            if (columns == 2) {
                const double advance = QFontMetricsF(font).horizontalAdvance(text);
                indent = std::max(0.0, (2 * m_metrics.cellWidth - advance) / 2);
            }
            painter.setFont(font);
            painter.setPen(QColor(255, 0, 0));
            painter.drawText(QPointF(margin / dpr + indent, 1 + m_metrics.ascent), text);
        }
    }

    int minX = image.width();
    int minY = height;
    int maxX = -1;
    int maxY = -1;
    bool coloured = false;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0) {
                continue;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (!shape && (qGreen(pixel) != 0 || qBlue(pixel) != 0)) {
                coloured = true;
            }
        }
    }
    TerminalGlyph glyph;
    if (maxX < 0) {
        return glyph;
    }
    glyph.left = minX - margin;
    glyph.top = minY;
    glyph.width = maxX - minX + 1;
    glyph.height = maxY - minY + 1;
    glyph.coloured = coloured;
    if (coloured) {
        glyph.pixels.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
    } else {
        glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
    }
    glyph.spans.resize(std::size_t(glyph.height));
    for (int y = 0; y < glyph.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(minY + y)) + minX;
        int first = glyph.width;
        int last = 0;
        for (int x = 0; x < glyph.width; ++x) {
            if (qAlpha(line[x]) != 0) {
                first = std::min(first, x);
                last = x + 1;
            }
            const std::size_t at = std::size_t(y) * std::size_t(glyph.width) + std::size_t(x);
            if (coloured) {
                glyph.pixels[at] = line[x];
            } else {
                // Shapes are drawn in white; text in red. Either way the alpha is the coverage.
                glyph.coverage[at] = std::uint8_t(qAlpha(line[x]));
            }
        }
        glyph.spans[std::size_t(y)] = {std::uint16_t(std::min(first, last)), std::uint16_t(last)};
    }
    return glyph;
}

} // namespace vornterm

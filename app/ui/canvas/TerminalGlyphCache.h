// Glyphs rasterised once per character, face, width and size, then blended into the canvas image
// by the renderer: coverage for text drawn in any colour, full colour for emoji.
#pragma once

#include <QFont>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vornterm {

struct TerminalGlyph {
    // Offset of the rasterised box from the cell's top left corner, in device pixels; a glyph may
    // reach into the cells beside it but never above or below its row.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool coloured = false;
    std::vector<std::uint8_t> coverage; // width × height, for glyphs drawn in the text colour
    std::vector<std::uint32_t> pixels;  // width × height premultiplied ARGB, for colour glyphs
    // Per line of the box, the first and one past the last column with any coverage, so that
    // blending skips the empty ends.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;
    bool isEmpty() const { return width == 0 || height == 0; }
};

class TerminalGlyphCache {
public:
    enum Face { regular = 0, bold = 1, italic = 2, boldItalic = 3 };

    struct Metrics {
        std::array<QFont, 4> faces;
        double ascent = 0;    // logical pixels
        double cellWidth = 8; // logical pixels
        int rowHeight = 17;   // device pixels
        double devicePixelRatio = 1;
        int lineWidth = 1; // device pixels, of a light box-drawing line
    };

    // Drops every glyph: the fonts, the cell size or the pixel ratio changed.
    void reset(const Metrics& metrics);

    // The glyph of a cell value (a scalar, or a cluster id once clusters exist) in a face,
    // `columns` cells wide; `pixelWidth` is the cell's width in device pixels, which shapes drawn
    // by the canvas fill exactly.
    const TerminalGlyph& glyph(char32_t value, int face, int columns, int pixelWidth);

    std::size_t size() const { return m_glyphs.size() + m_asciiCount; }

    // The characters a cell value stands for.
    static QString textOf(char32_t value);

private:
    TerminalGlyph rasterise(char32_t value, int face, int columns, int pixelWidth) const;

    Metrics m_metrics;
    std::array<std::array<std::unique_ptr<TerminalGlyph>, 128>, 4> m_ascii;
    std::size_t m_asciiCount = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<TerminalGlyph>> m_glyphs;
};

} // namespace vornterm

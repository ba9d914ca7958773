// The canvas palette.
#include "app/ui/TerminalCanvasColors.h"

#include <array>

namespace vornterm::TerminalCanvasColors {

namespace {

// Alpha given to a dim cell's text. Both resolveForeground and premultipliedForeground use it, so
// the QColor path and the packed path draw the same shade.
constexpr double kDimAlpha = 0.58;

struct RGB {
    double r, g, b;
};

// Sixteen basic colours as 0–1 RGB components, indexed by colour number. ansi16 reads it directly,
// and the first 16 entries of the 256 table come from it through ansi16.
constexpr std::array<RGB, 16> kAnsi16 = {{{0.11, 0.14, 0.24},
                                          {0.98, 0.40, 0.49},
                                          {0.25, 0.90, 0.66},
                                          {1.00, 0.74, 0.34},
                                          {0.48, 0.65, 1.00},
                                          {0.76, 0.56, 1.00},
                                          {0.26, 0.90, 1.00},
                                          {0.86, 0.90, 0.98},
                                          {0.40, 0.47, 0.64},
                                          {1.00, 0.52, 0.60},
                                          {0.45, 0.96, 0.78},
                                          {1.00, 0.84, 0.50},
                                          {0.64, 0.77, 1.00},
                                          {0.86, 0.71, 1.00},
                                          {0.50, 0.95, 1.00},
                                          {1.00, 1.00, 1.00}}};

// The six channel levels of the 6×6×6 colour cube that covers 256-colour indices 16–231.
constexpr std::array<double, 6> kCubeLevels = {0,           95 / 255.0,  135 / 255.0,
                                               175 / 255.0, 215 / 255.0, 1};

// Takes 0–1 components and converts them to float for QColor; alpha defaults to opaque.
QColor rgba(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

QColor defaultBackground() {
    return rgba(0.039, 0.055, 0.125, 0.94);
}
QColor defaultForeground() {
    return rgba(0.918, 0.941, 1.0);
}
QColor cursorIndigo() {
    return rgba(0.486, 0.643, 1.0, 0.92);
}
QColor cursorBroadcast() {
    return rgba(1.0, 0.722, 0.302, 0.95);
}
QColor selection() {
    return rgba(0.486, 0.643, 1.0, 0.32);
}
QColor searchMatch() {
    return rgba(1.0, 0.722, 0.302, 0.28);
}
QColor activeSearchMatch() {
    return rgba(1.0, 0.722, 0.302, 0.68);
}
QColor scrollIndicator() {
    return rgba(1.0, 1.0, 1.0, 0.32);
}

// The index wraps modulo 16 in both directions, so -1 gives 15 and 17 gives 1.
QColor ansi16(int index) {
    const RGB& c = kAnsi16[std::size_t(((index % 16) + 16) % 16)];
    return rgba(c.r, c.g, c.b);
}

namespace {

// Below 16 the basic palette is reused. For 16–231, i = index − 16 is split into base-6 digits for
// red, green and blue: 196 gives i 180, digits 5, 0, 0, so red is at level 1 and green and blue
// are 0. From 232 to 255 it is a grey ramp: (10·index − 2312)/255 equals (8 + 10·(index −
// 232))/255, so 232 gives 8/255 and 255 gives 238/255.
QColor computeAnsi256(int index) {
    if (index < 16) {
        return ansi16(index);
    }
    if (index < 232) {
        const int i = index - 16;
        return rgba(kCubeLevels[std::size_t(i / 36)], kCubeLevels[std::size_t((i % 36) / 6)],
                    kCubeLevels[std::size_t(i % 6)]);
    }
    const double grey = (10.0 * index - 2312) / 255.0;
    return rgba(grey, grey, grey);
}

} // namespace

// index & 0xff maps any int into 0–255, so 256 reads entry 0 and -1 reads entry 255.
QColor ansi256(int index) {
    // Looked up for every cell of every frame: computed once.
    static const std::array<QColor, 256> kTable = [] {
        std::array<QColor, 256> table;
        for (int i = 0; i < 256; ++i) {
            table[std::size_t(i)] = computeAnsi256(i);
        }
        return table;
    }();
    return kTable[std::size_t(index & 0xff)];
}

QColor concrete(const TerminalColor& color) {
    switch (color.kind()) {
    case TerminalColor::Kind::defaultForeground:
        return defaultForeground();
    case TerminalColor::Kind::defaultBackground:
        return defaultBackground();
    case TerminalColor::Kind::ansi16:
        return ansi16(color.index());
    case TerminalColor::Kind::ansi256:
        return ansi256(color.index());
    case TerminalColor::Kind::rgb:
        return QColor(color.red(), color.green(), color.blue());
    }
    // Reached only for a kind value outside the listed cases.
    return defaultForeground();
}

// Inverse swaps the roles, so the fill is the foreground colour and an inverse cell always gets a
// fill, even when both colours are defaults. Without inverse, the default background yields
// nothing and the canvas's own background shows through.
std::optional<QColor> resolveBackground(const TerminalCellAttributes& attributes) {
    if (attributes.inverse) {
        return concrete(attributes.fg);
    }
    if (attributes.bg.kind() == TerminalColor::Kind::defaultBackground) {
        return std::nullopt;
    }
    return concrete(attributes.bg);
}

// With inverse the background colour becomes the text colour. Dim then lowers the alpha of
// whatever colour results, rgb colours included.
QColor resolveForeground(const TerminalCellAttributes& attributes) {
    QColor color = concrete(attributes.inverse ? attributes.bg : attributes.fg);
    if (attributes.dim) {
        color.setAlphaF(float(kDimAlpha));
    }
    return color;
}

// The same mapping as concrete, but as QRgb from tables built once on first call. The ansi16 case
// reads the first 16 entries of the 256 table; computeAnsi256 fills those from ansi16, so both
// paths agree.
QRgb concreteRgba(const TerminalColor& color) {
    static const QRgb kForeground = defaultForeground().rgba();
    static const QRgb kBackground = defaultBackground().rgba();
    static const std::array<QRgb, 256> kTable = [] {
        std::array<QRgb, 256> table;
        for (int i = 0; i < 256; ++i) {
            table[std::size_t(i)] = ansi256(i).rgba();
        }
        return table;
    }();
    switch (color.kind()) {
    case TerminalColor::Kind::defaultForeground:
        return kForeground;
    case TerminalColor::Kind::defaultBackground:
        return kBackground;
    case TerminalColor::Kind::ansi16:
        return kTable[std::size_t(((color.index() % 16) + 16) % 16)];
    case TerminalColor::Kind::ansi256:
        return kTable[std::size_t(color.index() & 0xff)];
    case TerminalColor::Kind::rgb:
        return qRgb(color.red(), color.green(), color.blue());
    }
    return kForeground;
}

QRgb premultipliedBackground(const TerminalCellAttributes& attributes) {
    if (attributes.inverse) {
        return qPremultiply(concreteRgba(attributes.fg));
    }
    if (attributes.bg.kind() == TerminalColor::Kind::defaultBackground) {
        // 0 is a fully transparent pixel for an unfilled cell, matching the nullopt of
        // resolveBackground.
        return 0;
    }
    return qPremultiply(concreteRgba(attributes.bg));
}

QRgb premultipliedForeground(const TerminalCellAttributes& attributes) {
    QRgb color = concreteRgba(attributes.inverse ? attributes.bg : attributes.fg);
    if (attributes.dim) {
        // The 0–255 alpha that setAlphaF gives for kDimAlpha, computed once. The packed path
        // therefore rounds the same way as the QColor path.
        static const int kDimmed = [] {
            QColor c(Qt::white);
            c.setAlphaF(float(kDimAlpha));
            return c.alpha();
        }();
        // Scales the existing alpha, so an opaque colour (255) ends at kDimmed and a colour that
        // is already translucent ends proportionally lower.
        color = qRgba(qRed(color), qGreen(color), qBlue(color), qAlpha(color) * kDimmed / 255);
    }
    // Premultiplication comes after dimming because qPremultiply folds the final alpha into the
    // colour channels.
    return qPremultiply(color);
}

QRgb premultiplied(const QColor& color) {
    return qPremultiply(color.rgba());
}

} // namespace vornterm::TerminalCanvasColors

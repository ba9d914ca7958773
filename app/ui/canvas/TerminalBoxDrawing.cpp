// Box-drawing lines, block elements, braille and Powerline separators drawn to fill the cell.
#include "app/ui/canvas/TerminalBoxDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vornterm::TerminalBoxDrawing {

namespace {

// U+2500 to U+257F: the weight of the arm towards up, down, left and right (0 none, 1 light,
// 2 heavy, 3 double), then what else the character is: d2/d3/d4 dashes, a arc, / \ x diagonals.
constexpr std::array<const char*, 128> kLines = {
    "0011",   "0022",   "1100",   "2200",   "0011d3", "0022d3", "1100d3", "2200d3", // 2500
    "0011d4", "0022d4", "1100d4", "2200d4", "0101",   "0102",   "0201",   "0202",   // 2508
    "0110",   "0120",   "0210",   "0220",   "1001",   "1002",   "2001",   "2002",   // 2510
    "1010",   "1020",   "2010",   "2020",   "1101",   "1102",   "2101",   "1201",   // 2518
    "2201",   "2102",   "1202",   "2202",   "1110",   "1120",   "2110",   "1210",   // 2520
    "2210",   "2120",   "1220",   "2220",   "0111",   "0121",   "0112",   "0122",   // 2528
    "0211",   "0221",   "0212",   "0222",   "1011",   "1021",   "1012",   "1022",   // 2530
    "2011",   "2021",   "2012",   "2022",   "1111",   "1121",   "1112",   "1122",   // 2538
    "2111",   "1211",   "2211",   "2121",   "2112",   "1221",   "1212",   "2122",   // 2540
    "1222",   "2221",   "2212",   "2222",   "0011d2", "0022d2", "1100d2", "2200d2", // 2548
    "0033",   "3300",   "0103",   "0301",   "0303",   "0130",   "0310",   "0330",   // 2550
    "1003",   "3001",   "3003",   "1030",   "3010",   "3030",   "1103",   "3301",   // 2558
    "3303",   "1130",   "3310",   "3330",   "0133",   "0311",   "0333",   "1033",   // 2560
    "3011",   "3033",   "1133",   "3311",   "3333",   "0101a",  "0110a",  "1010a",  // 2568
    "1001a",  "0000/",  "0000\\", "0000x",  "0010",   "1000",   "0001",   "0100",   // 2570
    "0020",   "2000",   "0002",   "0200",   "0012",   "1200",   "0021",   "2100",   // 2578
};

// The weight of each of the four arms, as the first four digits of a kLines entry give them: 0
// none, 1 light, 2 heavy, 3 double.
struct Arms {
    int up, down, left, right;
};

// The cell in device pixels and the light line width. The helpers below place every arm in a band
// centred across the cell, so the same arm in neighbouring cells lines up.
struct Geometry {
    QRect cell;
    int light;

    int x() const { return cell.x(); }
    int y() const { return cell.y(); }
    int w() const { return cell.width(); }
    int h() const { return cell.height(); }
    // Heavy is twice the light width. Double returns only the light width, because each of its two
    // strokes is light; bandWidth gives the full span of a double.
    int strokeWidth(int weight) const { return weight == 2 ? light * 2 : light; }
    // Left (or top) of the band an arm of `weight` takes across the cell's middle.
    int bandX(int weight) const {
        // Example with a cell at x 0, width 16 and light 2: a light band takes 7 to 9 and a heavy
        // one 6 to 10. A double band takes 5 to 11, with its strokes at 5 to 7 and 9 to 11 and one
        // light width of gap between them.
        return x() + (w() - (weight == 3 ? 3 * light : strokeWidth(weight))) / 2;
    }
    int bandY(int weight) const {
        return y() + (h() - (weight == 3 ? 3 * light : strokeWidth(weight))) / 2;
    }
    int bandWidth(int weight) const { return weight == 3 ? 3 * light : strokeWidth(weight); }
};

// Fills the rectangle given by its edges in white. An empty or inverted span draws nothing, so
// callers can pass edges that meet or cross without checking them.
void fill(QPainter& painter, int left, int top, int right, int bottom) {
    if (right > left && bottom > top) {
        painter.fillRect(QRect(left, top, right - left, bottom - top), Qt::white);
    }
}

// The span across the middle that the arms of the other direction take: where a line that meets
// them starts or ends so that the corner is closed.
std::pair<int, int> crossSpan(const Geometry& g, int a, int b, bool horizontal) {
    // The result is the union of the bands of the non-zero weights. With both weights zero it is
    // {0, 0}, which callers read as no crossing because hi is not greater than lo. Example with
    // light above and heavy below: the bands 7 to 9 and 6 to 10 give 6 to 10.
    int lo = 0;
    int hi = 0;
    bool any = false;
    for (int weight : {a, b}) {
        if (weight == 0) {
            continue;
        }
        const int start = horizontal ? g.bandX(weight) : g.bandY(weight);
        const int end = start + g.bandWidth(weight);
        lo = any ? std::min(lo, start) : start;
        hi = any ? std::max(hi, end) : end;
        any = true;
    }
    if (!any) {
        return {};
    }
    return {lo, hi};
}

// A light or heavy arm is one rectangle from its cell edge to the far side of the crossing band,
// so it overlaps the other arms and the corner closes. With nothing crossing, it stops at the far
// side of its own band, just past the middle. A double arm is drawn as two light strokes below.
void drawArms(QPainter& painter, const Geometry& g, Arms arms, int dashes) {
    const int L = g.light;
    // Horizontal arms.
    for (int side : {-1, 1}) { // left, right
        const int weight = side < 0 ? arms.left : arms.right;
        if (weight == 0) {
            continue;
        }
        const auto [crossLo, crossHi] = crossSpan(g, arms.up, arms.down, true);
        const bool crossed = crossHi > crossLo;
        if (weight != 3) {
            const int top = g.bandY(weight);
            const int bottom = top + g.strokeWidth(weight);
            const int centreLo = g.bandX(weight);
            const int centreHi = centreLo + g.strokeWidth(weight);
            if (side < 0) {
                fill(painter, g.x(), top, crossed ? crossHi : centreHi, bottom);
            } else {
                fill(painter, crossed ? crossLo : centreLo, top, g.x() + g.w(), bottom);
            }
            continue;
        }
        // Double: two light strokes; each meets the vertical arm on its own side.
        const int vx = g.bandX(3);
        const int yTop = g.bandY(3);
        for (int stroke : {0, 1}) { // upper, lower
            const int near = stroke == 0 ? arms.up : arms.down;
            const int far = stroke == 0 ? arms.down : arms.up;
            const int top = yTop + stroke * 2 * L;
            int innerLo = vx;         // where a right arm starts
            int innerHi = vx + 3 * L; // where a left arm ends
            // When the vertical on this stroke's side is also double, the stroke stops at the
            // inner edge of that vertical's nearer stroke. Example with only double up and double
            // left arms: the upper stroke ends at vx + L against the left vertical stroke. The
            // lower stroke has an empty near side, so it runs on to vx + 3L and closes the outer
            // corner.
            if (near == 3) {
                innerLo = vx + 2 * L;
                innerHi = vx + L;
            } else if ((near == 1 || near == 2) || (far == 1 || far == 2)) {
                innerLo = crossLo;
                innerHi = crossHi;
            }
            if (side < 0) {
                fill(painter, g.x(), top, innerHi, top + L);
            } else {
                fill(painter, innerLo, top, g.x() + g.w(), top + L);
            }
        }
    }
    // Vertical arms.
    for (int side : {-1, 1}) { // up, down
        const int weight = side < 0 ? arms.up : arms.down;
        if (weight == 0) {
            continue;
        }
        const auto [crossLo, crossHi] = crossSpan(g, arms.left, arms.right, false);
        const bool crossed = crossHi > crossLo;
        if (weight != 3) {
            const int left = g.bandX(weight);
            const int right = left + g.strokeWidth(weight);
            const int centreLo = g.bandY(weight);
            const int centreHi = centreLo + g.strokeWidth(weight);
            if (side < 0) {
                fill(painter, left, g.y(), right, crossed ? crossHi : centreHi);
            } else {
                fill(painter, left, crossed ? crossLo : centreLo, right, g.y() + g.h());
            }
            continue;
        }
        const int hy = g.bandY(3);
        const int xLeft = g.bandX(3);
        for (int stroke : {0, 1}) { // left, right
            const int near = stroke == 0 ? arms.left : arms.right;
            const int far = stroke == 0 ? arms.right : arms.left;
            const int left = xLeft + stroke * 2 * L;
            int innerLo = hy;
            int innerHi = hy + 3 * L;
            if (near == 3) {
                innerLo = hy + 2 * L;
                innerHi = hy + L;
            } else if ((near == 1 || near == 2) || (far == 1 || far == 2)) {
                innerLo = crossLo;
                innerHi = crossHi;
            }
            if (side < 0) {
                fill(painter, left, g.y(), left + L, innerHi);
            } else {
                fill(painter, left, innerLo, left + L, g.y() + g.h());
            }
        }
    }
    // Each gap is 30 % of a segment, at least one pixel wide, and centred on the end of a segment.
    // The first segment also loses half a gap at its start, so every dash sits in the middle of
    // its segment. Example with width 16 and 4 dashes: segments are 4 long and the gap is 1.2, so
    // the first gap clears 3 to 5 and the start clears 0 to 1.
    if (dashes > 0) {
        // Cut the gaps out of the line drawn whole: a dash of each segment stays, so dashes are
        // evenly spaced across cell borders too.
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Dashed entries have arms on one axis only, so a left arm means the line is horizontal.
        const bool horizontal = arms.left != 0;
        const double length = horizontal ? g.w() : g.h();
        const double segment = length / dashes;
        const double gap = std::max(1.0, segment * 0.3);
        for (int i = 0; i < dashes; ++i) {
            const double start = i * segment + segment - gap / 2;
            // The last gap is cut off at the end of the cell.
            const double end = std::min(length, start + gap);
            const int a = int(std::lround(start));
            const int b = int(std::lround(end));
            if (horizontal) {
                painter.fillRect(QRect(g.x() + a, g.y(), b - a, g.h()), Qt::transparent);
            } else {
                painter.fillRect(QRect(g.x(), g.y() + a, g.w(), b - a), Qt::transparent);
            }
            if (i == 0) {
                const int half = int(std::lround(gap / 2));
                if (horizontal) {
                    painter.fillRect(QRect(g.x(), g.y(), half, g.h()), Qt::transparent);
                } else {
                    painter.fillRect(QRect(g.x(), g.y(), g.w(), half), Qt::transparent);
                }
            }
        }
        painter.restore();
    }
}

// Draws a light rounded corner. A straight leg runs from the cell edge to one radius short of the
// line centre, a quadratic curve follows with the centre point as its control, then a second leg
// runs out to the other edge. The down and right weights choose which edges the legs reach, and
// flat caps end the legs exactly on those edges.
void drawArc(QPainter& painter, const Geometry& g, Arms arms) {
    const double lineCentreX = g.bandX(1) + g.light / 2.0;
    const double lineCentreY = g.bandY(1) + g.light / 2.0;
    // Half the shorter side: a cell 8 wide and 16 high has radius 4.
    const double radius = std::min(g.w(), g.h()) / 2.0;
    const double edgeY = arms.down ? g.y() + g.h() : g.y();
    const double edgeX = arms.right ? g.x() + g.w() : g.x();
    const double towardsY = arms.down ? lineCentreY + radius : lineCentreY - radius;
    const double towardsX = arms.right ? lineCentreX + radius : lineCentreX - radius;
    QPainterPath path;
    path.moveTo(lineCentreX, edgeY);
    path.lineTo(lineCentreX, towardsY);
    path.quadTo(lineCentreX, lineCentreY, towardsX, lineCentreY);
    path.lineTo(edgeX, lineCentreY);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::white);
    pen.setWidthF(g.light);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// Draws antialiased light diagonals across the cell. The endpoints reach past the corners and the
// clip to the cell cuts them back, so the stroke runs fully into each corner.
void drawDiagonals(QPainter& painter, const Geometry& g, char kind) {
    painter.save();
    painter.setClipRect(g.cell);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::white);
    pen.setWidthF(g.light);
    painter.setPen(pen);
    const QRectF r(g.cell);
    if (kind == '/' || kind == 'x') {
        painter.drawLine(r.bottomLeft() + QPointF(0, 1), r.topRight() + QPointF(1, 0));
    }
    if (kind == '\\' || kind == 'x') {
        painter.drawLine(r.topLeft(), r.bottomRight() + QPointF(1, 1));
    }
    painter.restore();
}

// The entry is chosen by the offset from U+2500. Its fifth character, when present, picks an arc,
// a diagonal or dashes, and the digit after d is the number of dashes.
void drawLines(QPainter& painter, char32_t scalar, const Geometry& g) {
    const char* code = kLines[std::size_t(scalar - 0x2500)];
    const Arms arms{code[0] - '0', code[1] - '0', code[2] - '0', code[3] - '0'};
    const char extra = code[4];
    if (extra == 'a') {
        drawArc(painter, g, arms);
    } else if (extra == '/' || extra == '\\' || extra == 'x') {
        drawDiagonals(painter, g, extra);
    } else {
        drawArms(painter, g, arms, extra == 'd' ? code[5] - '0' : 0);
    }
}

// n is the offset from U+2580. Sizes in eighths are rounded per cell: with height 16, n 3 fills
// the lower 6 pixel rows.
void drawBlock(QPainter& painter, char32_t scalar, QRect c) {
    const int x = c.x();
    const int y = c.y();
    const int w = c.width();
    const int h = c.height();
    const auto eighthsH = [h](int k) { return int(std::lround(h * k / 8.0)); };
    const auto eighthsW = [w](int k) { return int(std::lround(w * k / 8.0)); };
    const int n = int(scalar - 0x2580);
    if (n == 0) { // upper half
        fill(painter, x, y, x + w, y + h / 2);
    } else if (n <= 8) { // lower n eighths, up to the full block
        fill(painter, x, y + h - eighthsH(n), x + w, y + h);
    } else if (n <= 15) { // left 7/8 … 1/8
        // 16 - n maps n 9 to seven eighths and n 15 to one eighth.
        fill(painter, x, y, x + eighthsW(16 - n), y + h);
    } else if (n == 16) { // right half
        fill(painter, x + w / 2, y, x + w, y + h);
    } else if (n <= 19) { // light, medium, dark shade
        // The shades n 17, 18 and 19 give alpha 64, 128 and 191.
        QColor shade(255, 255, 255, (n - 16) * 64 - (n == 19 ? 1 : 0));
        painter.fillRect(c, shade);
    } else if (n == 20) { // upper 1/8
        fill(painter, x, y, x + w, y + eighthsH(1));
    } else if (n == 21) { // right 1/8
        fill(painter, x + w - eighthsW(1), y, x + w, y + h);
    } else {
        // Quadrants: upper left, upper right, lower left, lower right.
        constexpr std::array<std::uint8_t, 10> kQuadrants = {
            0b0100, 0b1000, 0b0001, 0b1101, 0b1001, 0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
        // As the tests below show, bit 1 fills the upper left quadrant, 2 the upper right, 4 the
        // lower left and 8 the lower right. n runs from 22 to 31 here.
        const std::uint8_t q = kQuadrants[std::size_t(n - 22)];
        const int midX = x + w / 2;
        const int midY = y + h / 2;
        if (q & 0b0001) {
            fill(painter, x, y, midX, midY);
        }
        if (q & 0b0010) {
            fill(painter, midX, y, x + w, midY);
        }
        if (q & 0b0100) {
            fill(painter, x, midY, midX, y + h);
        }
        if (q & 0b1000) {
            fill(painter, midX, midY, x + w, y + h);
        }
    }
}

// The offset from U+2800 is the 8-bit mask of raised dots.
void drawBraille(QPainter& painter, char32_t scalar, QRect c) {
    const unsigned dots = unsigned(scalar - 0x2800);
    // Bit k of the pattern is dot k + 1: dots 1–3 and 7 on the left, 4–6 and 8 on the right.
    constexpr std::array<std::pair<int, int>, 8> kPlace = {
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}}};
    // Dots a quarter of the cell wide with as much space between them, so that neighbours never
    // merge into bars.
    const int size = std::max(1, int(std::lround(std::min(c.width() / 4.0, c.height() / 8.0))));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, size >= 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Example: a cell 8 wide and 16 high gives a dot size of min(2, 2) = 2.
    for (int bit = 0; bit < 8; ++bit) {
        if (!(dots & (1u << bit))) {
            continue;
        }
        // Dot centres sit at a quarter or three quarters of the width, and at 1/8, 3/8, 5/8 or 7/8
        // of the height.
        const double cx = c.x() + c.width() * (kPlace[std::size_t(bit)].first == 0 ? 0.25 : 0.75);
        const double cy = c.y() + c.height() * (1 + 2 * kPlace[std::size_t(bit)].second) / 8.0;
        const QRect dot(int(std::lround(cx - size / 2.0)), int(std::lround(cy - size / 2.0)), size,
                        size);
        // Below 4 pixels a dot is a square drawn without antialiasing, matching the render hint
        // set above. From 4 pixels up it is an antialiased circle.
        if (size >= 4) {
            painter.drawEllipse(dot);
        } else {
            painter.fillRect(dot, Qt::white);
        }
    }
    painter.restore();
}

// E0B0, E0B1 and E0B4 point right; E0B2, E0B3 and E0B6 point left. E0B0 and E0B2 are filled
// triangles, E0B1 and E0B3 are their outlines at the light width, and the rest are half discs.
void drawPowerline(QPainter& painter, char32_t scalar, QRect c, int light) {
    const QRectF r(c);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool pointsRight = scalar == 0xE0B0 || scalar == 0xE0B1 || scalar == 0xE0B4;
    const QPointF tip = pointsRight ? QPointF(r.right() + 1, r.center().y() + 0.5)
                                    : QPointF(r.left(), r.center().y() + 0.5);
    const QPointF top = pointsRight ? r.topLeft() : QPointF(r.right() + 1, r.top());
    const QPointF bottom =
        pointsRight ? QPointF(r.left(), r.bottom() + 1) : QPointF(r.right() + 1, r.bottom() + 1);
    if (scalar == 0xE0B0 || scalar == 0xE0B2) {
        QPainterPath path;
        path.moveTo(top);
        path.lineTo(tip);
        path.lineTo(bottom);
        path.closeSubpath();
        painter.fillPath(path, Qt::white);
    } else if (scalar == 0xE0B1 || scalar == 0xE0B3) {
        QPen pen(Qt::white);
        pen.setWidthF(light);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({top, tip, bottom}));
    } else {
        // Half discs: the right one has its flat side on the left.
        QPainterPath path;
        const double w = r.width();
        // The disc is twice the cell width across and centred on the cell's flat edge; the clip to
        // the cell keeps only the half that lies inside.
        const QRectF disc = pointsRight ? QRectF(r.left() - w, r.top(), 2 * w, r.height() + 1)
                                        : QRectF(r.left(), r.top(), 2 * w + 1, r.height() + 1);
        path.addEllipse(disc);
        painter.setClipRect(c);
        painter.fillPath(path, Qt::white);
    }
    painter.restore();
}

} // namespace

// Covers the box-drawing and block range, every braille pattern, and the Powerline scalars that
// drawPowerline handles.
bool isDrawnShape(char32_t scalar) {
    return (scalar >= 0x2500 && scalar <= 0x259F) || (scalar >= 0x2800 && scalar <= 0x28FF) ||
           (scalar >= 0xE0B0 && scalar <= 0xE0B4) || scalar == 0xE0B6;
}

// Every scalar outside the first three ranges goes to drawPowerline, so this function is meant
// only for scalars that isDrawnShape accepts. A light width below one pixel is raised to one.
void drawShape(QPainter& painter, char32_t scalar, QRect cell, int lineWidth) {
    const int light = std::max(lineWidth, 1);
    if (scalar >= 0x2500 && scalar <= 0x257F) {
        drawLines(painter, scalar, Geometry{cell, light});
    } else if (scalar >= 0x2580 && scalar <= 0x259F) {
        drawBlock(painter, scalar, cell);
    } else if (scalar >= 0x2800 && scalar <= 0x28FF) {
        drawBraille(painter, scalar, cell);
    } else {
        drawPowerline(painter, scalar, cell, light);
    }
}

} // namespace vornterm::TerminalBoxDrawing

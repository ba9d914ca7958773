// The terminal symbol is a filled, rounded screen with its prompt cut out, so it reads on light
// and dark panels alike; the badge sits on the lower right corner inside a cut-out ring.
#include "app/ui/tray/MenuBarTermStatusIcon.h"

#include "app/ui/theme/TermTheme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vornterm::MenuBarTermStatusIcon {

namespace {

// A coloured state's sRGB components become the symbol colour; the monochrome state has none and
// uses the colour passed in.
QColor symbolColor(const MenuBarTermStatusRendering& rendering, const QColor& monochrome) {
    if (const auto rgb = rendering.color()) {
        return QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2]));
    }
    return monochrome;
}

void drawSymbol(QPainter& painter, const MenuBarTermStatusRendering& rendering, int size,
                const QColor& color) {
    const double s = size;
    // Fractions of the size: at 16 px the screen starts at (0.96, 2.24) and is 14.08 by 11.52 with
    // 2.24 corner radius.
    const QRectF screen(s * 0.06, s * 0.14, s * 0.88, s * 0.72);
    QPainterPath body;
    body.addRoundedRect(screen, s * 0.14, s * 0.14);
    painter.fillPath(body, color);
    // A thin dark rim keeps the light symbol readable on light panels as well.
    QColor rim = TermTheme::color(TermTheme::Role::codeBackground);
    rim.setAlphaF(0.6f);
    // At least 1 pixel wide; s/20 only exceeds that above 20 px, e.g. 1.6 at 32.
    painter.strokePath(body, QPen(rim, std::max(1.0, s / 20.0)));

    // The prompt, punched through the screen.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // At 16 px the stroke is 1.52 regular or 1.92 semibold; the 1.5 floor applies only below about
    // 16 px.
    const double stroke = std::max(1.5, s * (rendering.semibold ? 0.12 : 0.095));
    QPen pen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const double left = screen.left() + screen.width() * 0.2;
    const double mid = screen.center().y();
    // Each chevron arm reaches 20% of the screen height above and below the middle; the underscore
    // starts 1.9 arms right of the chevron, on its lower end.
    const double arm = screen.height() * 0.2;
    QPainterPath chevron;
    chevron.moveTo(left, mid - arm);
    chevron.lineTo(left + arm, mid);
    chevron.lineTo(left, mid + arm);
    painter.drawPath(chevron);
    const double lineY = mid + arm;
    painter.drawLine(QPointF(left + arm * 1.9, lineY),
                     QPointF(screen.right() - screen.width() * 0.18, lineY));
    // Restored so later drawing, such as the badge, paints instead of erasing.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawBadge(QPainter& painter, const QString& text, int size) {
    const double s = size;
    // At 16 px: height max(9, round(9.28)) = 9, pixel size round(7.74) = 8, padding 1.8; at 32 px
    // the height is 19.
    const double height = std::max(9.0, std::round(s * 0.58));
    QFont font = TermTheme::font(1, QFont::Bold);
    double pixelSize = std::round(height * 0.86);
    font.setPixelSize(int(pixelSize));
    QFontMetricsF metrics(font);
    const double padding = std::max(1.5, height * 0.2);
    // Longer counts shrink their digits rather than overflow the icon.
    while (metrics.horizontalAdvance(text) + 2 * padding > s && pixelSize > 6) {
        font.setPixelSize(int(--pixelSize));
        metrics = QFontMetricsF(font);
    }
    // At least the height, so a single digit gives a circle, and at most the icon's size.
    const double width =
        std::min(s, std::max(height, metrics.horizontalAdvance(text) + 2 * padding));
    const QRectF badge(s - width, s - height, width, height);
    const double ring = std::max(1.0, s / 16.0);

    painter.setPen(Qt::NoPen);
    // Clears a rounded rect grown by ring on the top and left only, cutting a gap into the symbol
    // around the badge; the bottom and right edges meet the icon's edge.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(badge.adjusted(-ring, -ring, 0, 0), (height + ring) / 2,
                            (height + ring) / 2);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(TermTheme::color(TermTheme::Role::codeBackground));
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    // Text colour is taken from the dark scheme whatever the current scheme.
    painter.setPen(TermTheme::color(TermTheme::Role::primaryText, TermTheme::Scheme::dark));
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace

QPixmap pixmap(const MenuBarTermStatusRendering& rendering, int size,
               const QColor& monochromeColor) {
    QPixmap result(size, size);
    // A new QPixmap's content is undefined; filling it transparent gives the Clear passes a
    // transparent background to leave behind.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawSymbol(painter, rendering, size, symbolColor(rendering, monochromeColor));
    // Empty badge text, that is no active tunnels, draws the symbol alone.
    if (!rendering.badgeText.empty()) {
        drawBadge(painter, QString::fromStdString(rendering.badgeText), size);
    }
    return result;
}

QIcon icon(const MenuBarTermStatusRendering& rendering, const QColor& monochromeColor) {
    QIcon result;
    // One pixmap per entry of kSizes, so the tray can pick a drawn size rather than scale one.
    for (const int size : kSizes) {
        result.addPixmap(pixmap(rendering, size, monochromeColor));
    }
    return result;
}

} // namespace vornterm::MenuBarTermStatusIcon

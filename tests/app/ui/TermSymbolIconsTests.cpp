// Every symbol name has an icon that draws something, even where no icon theme is installed.
#include "app/ui/TermSymbolIcons.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <string>

namespace vornterm {
namespace {

int paintedPixels(const QIcon& icon, int size) {
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return painted;
}

TEST(TermSymbolIcons, EverySymbolHasABundledIconThatDrawsAtBothSizes) {
    const auto names = TermSymbolIcons::symbolNames();
    ASSERT_FALSE(names.empty());
    for (const std::string_view name : names) {
        const std::string label(name);
        const QIcon bundled = TermSymbolIcons::bundledIcon(name);
        ASSERT_FALSE(bundled.isNull()) << label << ": is the Qt SVG icon engine installed?";
        for (const int size : {16, 24}) {
            // Thin strokes still cover a fair part of the square, but never all of it.
            const int painted = paintedPixels(bundled, size);
            EXPECT_GT(painted, size * size / 10) << label << " at " << size;
            EXPECT_LT(painted, size * size) << label << " at " << size;
        }
        EXPECT_FALSE(TermSymbolIcons::icon(name).isNull()) << label;
        EXPECT_GT(paintedPixels(TermSymbolIcons::icon(name), 16), 0) << label;
    }
    EXPECT_TRUE(TermSymbolIcons::icon("no.such.symbol").isNull());
    EXPECT_TRUE(TermSymbolIcons::bundledIcon("no.such.symbol").isNull());
}

} // namespace
} // namespace vornterm

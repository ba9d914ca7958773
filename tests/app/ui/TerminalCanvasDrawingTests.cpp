// Pixels of a grabbed canvas: palettes, inverse, dim, cursor styles and search highlights; and
// repaints of new output held to the screen's frame rate.
#include "app/ui/TerminalCanvasColors.h"
#include "tests/app/ui/CanvasTestSupport.h"

#include <QElapsedTimer>
#include <QImage>

namespace vornterm::testing {
namespace {

class CanvasPixels : public CanvasFixture {
protected:
    QImage grab() { return m_canvas.grab().toImage(); }

    QColor at(const QImage& image, QPointF point) {
        return image.pixelColor(int(point.x()), int(point.y()));
    }

    // `color` at its own alpha over an opaque `under`.
    static QColor over(QColor color, QColor under) {
        const double a = color.alphaF();
        return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
                                float(color.greenF() * a + under.greenF() * (1 - a)),
                                float(color.blueF() * a + under.blueF() * (1 - a)));
    }

    static void expectNear(QColor actual, QColor expected, const char* what) {
        const auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
        EXPECT_TRUE(close(actual.red(), expected.red()) &&
                    close(actual.green(), expected.green()) &&
                    close(actual.blue(), expected.blue()))
            << what << ": got " << actual.name().toStdString() << ", expected "
            << expected.name().toStdString();
    }

    // The colour of the empty area where nothing but the background was drawn.
    QColor background(const QImage& image) { return image.pixelColor(4, 4); }
};

TEST_F(CanvasPixels, PaletteInverseAndDim) {
    // Cell 0: inverse red with a full block drawn in the background colour; cell 1: an inverse
    // space; then the 256-colour cube; then a dim red block on black.
    feed("\x1b[31;7m\xe2\x96\x88 \x1b[0m"
         "\x1b[48;5;196m \x1b[48;5;231m \x1b[48;5;232m \x1b[48;5;16m \x1b[48;5;110m \x1b[0m"
         "\x1b[2;38;2;255;0;0;48;5;16m\xe2\x96\x88\x1b[0m"
         "\x1b[44m   \x1b[0m");
    m_canvas.show();
    const QImage image = grab();
    const QColor red = TerminalCanvasColors::ansi16(1);
    expectNear(red, QColor::fromRgbF(0.98f, 0.40f, 0.49f), "ansi16 1");
    expectNear(at(image, cellCentre(0, 1)), red, "inverse space shows the fg as background");
    expectNear(at(image, cellCentre(0, 0)), over(TerminalCanvasColors::defaultBackground(), red),
               "inverse text is drawn in the default background colour");
    expectNear(at(image, cellCentre(0, 2)), QColor(255, 0, 0), "ansi256 196");
    expectNear(at(image, cellCentre(0, 3)), QColor(255, 255, 255), "ansi256 231");
    expectNear(at(image, cellCentre(0, 4)), QColor(8, 8, 8), "ansi256 232");
    expectNear(at(image, cellCentre(0, 5)), QColor(0, 0, 0), "ansi256 16");
    expectNear(at(image, cellCentre(0, 6)), QColor(135, 175, 215), "ansi256 110");
    expectNear(at(image, cellCentre(0, 7)), QColor(148, 0, 0), "dim red at alpha 0.58 on black");
    expectNear(at(image, cellCentre(0, 9)), TerminalCanvasColors::ansi16(4),
               "a run of blue spaces paints a band");
    expectNear(at(image, cellCentre(0, 12)), background(image), "default cells are not filled");
}

TEST_F(CanvasPixels, CursorStylesFocusedAndUnfocused) {
    feed("ab");
    showFocused();
    const QPointF centre = cellCentre(0, 2);
    const double cellX = TerminalCanvasWidget::kHorizontalPadding + 2 * m_canvas.cellWidth();
    const double cellY = TerminalCanvasWidget::kVerticalPadding;

    QImage image = grab();
    const QColor bg = background(image);
    expectNear(at(image, centre), over(TerminalCanvasColors::cursorIndigo(), bg),
               "focused block is filled");

    m_canvas.clearFocus();
    image = grab();
    expectNear(at(image, centre), bg, "unfocused block is hollow");
    QColor edge = TerminalCanvasColors::cursorIndigo();
    EXPECT_NE(at(image, QPointF(cellX + 1, centre.y())), bg) << "the hollow box has an outline";

    m_cursorStyle = TerminalCursorStyle::bar;
    apply();
    image = grab();
    edge.setAlphaF(0.45f);
    expectNear(at(image, QPointF(cellX + 1, centre.y())), over(edge, bg), "unfocused bar is dim");
    expectNear(at(image, QPointF(cellX + 4, centre.y())), bg, "the bar is two points wide");

    m_canvas.setFocus();
    m_isBroadcastActive = true;
    m_cursorStyle = TerminalCursorStyle::underline;
    apply();
    image = grab();
    QColor broadcast = TerminalCanvasColors::cursorBroadcast();
    broadcast.setAlphaF(0.95f);
    const QPointF underline(centre.x(), cellY + m_canvas.cellHeight() - 1.5);
    expectNear(at(image, underline), over(broadcast, bg), "broadcast underline cursor");
    expectNear(at(image, centre), bg, "the underline only covers the bottom");

    // Scrolled back, the cursor is hidden and the indicator shows.
    m_cursorStyle = TerminalCursorStyle::block;
    fillScrollback(50);
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    feed("\x1b[24;30H"); // the cursor onto a cell that is blank in the lines scrolled to
    ASSERT_EQ(m_canvas.scrollOffsetLines(), 22);
    image = grab();
    expectNear(at(image, cellCentre(23, 29)), bg, "no cursor while scrolled back");
    const auto indicatorShown = [&](const QImage& shot) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(m_canvas.width() - 5, y) != bg) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(indicatorShown(image));
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    image = grab();
    EXPECT_FALSE(indicatorShown(image));
    expectNear(at(image, cellCentre(23, 29)), over(TerminalCanvasColors::cursorBroadcast(), bg),
               "the cursor is back at the bottom");
}

TEST_F(CanvasPixels, SearchHitsAndSelection) {
    m_matches = {TerminalSearchMatch{0, 0, 3, ""}, TerminalSearchMatch{0, 10, 3, ""}};
    m_activeMatch = 1;
    apply();
    m_canvas.show();
    QImage image = grab();
    const QColor bg = background(image);
    expectNear(at(image, cellCentre(0, 1)), over(TerminalCanvasColors::searchMatch(), bg), "a hit");
    expectNear(at(image, cellCentre(0, 11)), over(TerminalCanvasColors::activeSearchMatch(), bg),
               "the active hit");
    expectNear(at(image, cellCentre(0, 14)), bg, "after the hit");

    mouse(QEvent::MouseButtonPress, cellCentre(2, 5));
    mouse(QEvent::MouseMove, cellCentre(4, 2));
    image = grab();
    const QColor selected = over(TerminalCanvasColors::selection(), bg);
    expectNear(at(image, cellCentre(2, 4)), bg, "before the start");
    expectNear(at(image, cellCentre(2, 79)), selected, "start line to its end");
    expectNear(at(image, cellCentre(3, 0)), selected, "the middle line");
    expectNear(at(image, cellCentre(4, 2)), selected, "the end column is included");
    expectNear(at(image, cellCentre(4, 3)), bg, "after the end");
}

// Counts the canvas's paint events and remembers when the last one ran.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            last.start();
        }
        return false;
    }
    int count = 0;
    QElapsedTimer last;
};

TEST_F(CanvasPixels, OutputRepaintsAtMostOncePerFrameAndShowsTheLatestSnapshot) {
    showFocused();
    PaintCounter paints;
    m_canvas.installEventFilter(&paints);
    QApplication::processEvents();
    paints.count = 0;

    // 60 snapshots as fast as the event loop takes them: far more than one per frame.
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceLastOutput;
    for (int i = 0; i < 60; ++i) {
        sinceLastOutput.start();
        feed("line " + std::to_string(i) + "\r\n");
        QApplication::processEvents();
    }
    const qint64 feeding = clock.elapsed();
    QTest::qWait(100);

    // Never more than one paint per 1/120 s (screens run at 60 Hz or more), and the last
    // snapshot is always painted, at the latest a frame after it arrived.
    EXPECT_LE(paints.count, int(feeding / 8) + 2) << "in " << feeding << " ms";
    ASSERT_TRUE(paints.last.isValid());
    EXPECT_LE(paints.last.nsecsElapsed(), sinceLastOutput.nsecsElapsed())
        << "the last output never showed";

    // After a quiet moment, output (a key's echo) shows at once: it is painted by the next pass of
    // the event loop, not after a frame timer.
    paints.count = 0;
    feed("x");
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(paints.count, 1);
}

} // namespace
} // namespace vornterm::testing

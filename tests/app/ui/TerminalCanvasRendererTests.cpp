// Pixels of the renderer: a frame drawn from what changed equals one drawn from scratch, drawn
// shapes join across cells and rows, wide characters take two cells and clusters stay in theirs.
#include "app/ui/TerminalCanvasColors.h"
#include "app/ui/canvas/TerminalBoxDrawing.h"
#include "app/ui/canvas/TerminalMouseReport.h"
#include "tests/app/ui/CanvasTestSupport.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

namespace vornterm::testing {
namespace {

// A canvas and its emulator, unfocused so that no blinking changes the cursor between grabs.
struct Screen {
    explicit Screen(double size = 13) {
        canvas.resize(640, 420);
        fontSize = size;
        apply();
    }
    void feed(std::string_view text) {
        emulator.feed(text);
        apply();
    }
    void apply() {
        TerminalCanvasView view;
        view.paneID = paneID;
        view.snapshot = emulator.snapshot();
        view.fontSize = fontSize;
        view.searchMatches = matches;
        view.activeSearchMatchIndex = activeMatch;
        canvas.apply(view);
    }
    QPointF cellCentre(int row, int col) const {
        return {TerminalCanvasWidget::kHorizontalPadding + (col + 0.5) * canvas.cellWidth(),
                TerminalCanvasWidget::kVerticalPadding + (row + 0.5) * canvas.cellHeight()};
    }
    void send(QEvent::Type type, QPointF point, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, point, canvas.mapToGlobal(point),
                          type == QEvent::MouseMove ? Qt::NoButton : button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QApplication::sendEvent(&canvas, &event);
    }
    void wheel(int angle) {
        const QPointF at = cellCentre(2, 2);
        QWheelEvent event(at, canvas.mapToGlobal(at), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
    }
    QImage grab() { return canvas.grab().toImage(); }

    ANSITerminalEmulator emulator{20, 70, 500};
    TermUUID paneID = TermUUID::generate();
    double fontSize = 13;
    std::vector<TerminalSearchMatch> matches;
    int activeMatch = 0;
    TerminalCanvasWidget canvas;
};

std::string numberedLines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) {
        text += "\r\n\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) +
                "\x1b[0m \x1b[44m═╬═\x1b[0m" + std::string(std::size_t(i % 30), '#');
    }
    return text;
}

// First differing pixel, or nothing.
std::optional<QPoint> firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return QPoint(-1, -1);
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

struct DamageCase {
    const char* name;
    // Brings a screen to the state before the change, then applies the change; the same two
    // calls build the reference from scratch.
    std::function<void(Screen&)> before;
    std::function<void(Screen&)> change;
    bool redrawsFewRows; // the changed frame must not have redrawn every row
};

TEST(CanvasRenderer, RedrawingWhatChangedGivesTheSamePixelsAsDrawingEverything) {
    const DamageCase cases[] = {
        {"one row rewritten", [](Screen& s) { s.feed(numberedLines(0, 12)); },
         [](Screen& s) { s.feed("\x1b[5;3H\x1b[1;4;35mchanged\x1b[0m"); }, true},
        {"output scrolls the screen by one line", [](Screen& s) { s.feed(numberedLines(0, 30)); },
         [](Screen& s) { s.feed(numberedLines(30, 1)); }, true},
        {"output scrolls the screen by three lines",
         [](Screen& s) { s.feed(numberedLines(0, 30)); },
         [](Screen& s) { s.feed(numberedLines(30, 3)); }, true},
        {"the view moves back through the history",
         [](Screen& s) {
             s.feed(numberedLines(0, 60));
             s.wheel(120);
         },
         [](Screen& s) { s.wheel(120); }, true},
        {"the view returns to the bottom",
         [](Screen& s) {
             s.feed(numberedLines(0, 60));
             s.wheel(240);
         },
         [](Screen& s) { s.wheel(-120); }, true},
        {"a selection grows and moves",
         [](Screen& s) {
             s.feed(numberedLines(0, 12));
             s.send(QEvent::MouseButtonPress, s.cellCentre(3, 4));
             s.send(QEvent::MouseMove, s.cellCentre(5, 2));
         },
         [](Screen& s) { s.send(QEvent::MouseMove, s.cellCentre(8, 9)); }, true},
        {"a selection is cleared",
         [](Screen& s) {
             s.feed(numberedLines(0, 12));
             s.send(QEvent::MouseButtonPress, s.cellCentre(3, 4));
             s.send(QEvent::MouseMove, s.cellCentre(5, 2));
         },
         [](Screen& s) { s.send(QEvent::MouseButtonPress, s.cellCentre(1, 1)); }, true},
        {"search hits appear", [](Screen& s) { s.feed(numberedLines(0, 12)); },
         [](Screen& s) {
             const int first = s.emulator.snapshot().scrollback().size();
             s.matches = {TerminalSearchMatch{first + 2, 1, 4, ""},
                          TerminalSearchMatch{first + 6, 0, 3, ""}};
             s.activeMatch = 1;
             s.apply();
         },
         true},
        {"output while scrolled back",
         [](Screen& s) {
             s.feed(numberedLines(0, 40));
             s.wheel(120);
         },
         [](Screen& s) { s.feed(numberedLines(40, 2)); }, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen incremental;
        c.before(incremental);
        incremental.grab(); // drawn in full once
        c.change(incremental);
        const QImage updated = incremental.grab();
        if (c.redrawsFewRows) {
            EXPECT_LT(incremental.canvas.lastRenderStats().rowsDrawn,
                      incremental.emulator.rows() / 2);
        }

        Screen reference;
        c.before(reference);
        c.change(reference);
        const QImage scratch = reference.grab();
        const auto difference = firstDifference(updated, scratch);
        EXPECT_FALSE(difference.has_value())
            << "first difference at " << difference->x() << "," << difference->y();
    }
}

// Whether a pixel is lit by a white shape on the default background.
bool lit(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

TEST(CanvasRenderer, LinesAndBlocksJoinAcrossCellsAndRowsAtAnyFontSize) {
    for (const double fontSize : {11.0, 13.0, 19.0}) {
        SCOPED_TRACE(fontSize);
        Screen screen(fontSize);
        // A light frame, a heavy one, a double one, and a column of full and half blocks.
        screen.feed("\x1b[97m┌──┐ ┏━━┓ ╔══╗ █\r\n"
                    "│  │ ┃  ┃ ║  ║ █\r\n"
                    "└──┘ ┗━━┛ ╚══╝ ▀\x1b[0m");
        const QImage image = screen.grab();
        const double cw = screen.canvas.cellWidth();
        const double ch = screen.canvas.cellHeight();
        const auto cellLeft = [&](int col) {
            return int(std::lround(TerminalCanvasWidget::kHorizontalPadding + col * cw));
        };
        const auto rowTop = [&](int row) {
            return int(TerminalCanvasWidget::kVerticalPadding + row * ch);
        };
        for (const int frameCol : {0, 5, 10}) {
            SCOPED_TRACE(frameCol);
            // The left side: some column of the cell's pixels is lit from the middle of the top
            // row to the middle of the bottom row, through both row borders.
            bool vertical = false;
            for (int x = cellLeft(frameCol); x < cellLeft(frameCol + 1) && !vertical; ++x) {
                bool all = true;
                for (int y = rowTop(0) + int(ch / 2) + 2; y < rowTop(2) + int(ch / 2) - 2; ++y) {
                    all = all && lit(image, x, y);
                }
                vertical = all;
            }
            EXPECT_TRUE(vertical) << "a gap in the left side";
            // The top: some line of pixels is lit from the middle of the corner to the middle of
            // the other corner, through every cell border.
            bool horizontal = false;
            for (int y = rowTop(0); y < rowTop(1) && !horizontal; ++y) {
                bool all = true;
                for (int x = cellLeft(frameCol) + int(cw / 2) + 2;
                     x < cellLeft(frameCol + 3) + int(cw / 2) - 2; ++x) {
                    all = all && lit(image, x, y);
                }
                horizontal = all;
            }
            EXPECT_TRUE(horizontal) << "a gap in the top";
        }
        // Full blocks fill their cells edge to edge: no seam between the rows.
        const int blockX = cellLeft(15) + int(cw / 2);
        for (int y = rowTop(0); y < rowTop(2) + int(ch / 2) - 1; ++y) {
            ASSERT_TRUE(lit(image, blockX, y)) << "seam at y " << y;
        }
        EXPECT_FALSE(lit(image, blockX, rowTop(3) - 2)) << "the upper half block has no bottom";
        for (int x = cellLeft(15); x < cellLeft(16); ++x) {
            EXPECT_TRUE(lit(image, x, rowTop(1) + int(ch / 2)));
        }
    }
}

TEST(CanvasRenderer, EveryDrawnShapeStaysInsideItsCell) {
    // Shapes fill the cell they are drawn for and never reach past it.
    QImage image(40, 60, QImage::Format_ARGB32_Premultiplied);
    for (char32_t c = 0x2500; c <= 0x28FF; ++c) {
        if (!TerminalBoxDrawing::isDrawnShape(c)) {
            continue;
        }
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            TerminalBoxDrawing::drawShape(painter, c, QRect(10, 20, 9, 19), 1);
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    ASSERT_TRUE(QRect(10, 20, 9, 19).contains(x, y))
                        << std::hex << unsigned(c) << " at " << std::dec << x << "," << y;
                }
            }
        }
    }
}

// The columns of `row` in which some pixel differs from the plain background.
std::vector<bool> inkedColumns(Screen& screen, const QImage& image, int row, int cols) {
    const QColor background = image.pixelColor(4, 4);
    std::vector<bool> inked(std::size_t(cols), false);
    for (int col = 0; col < cols; ++col) {
        const QPointF centre = screen.cellCentre(row, col);
        const int left = int(centre.x() - screen.canvas.cellWidth() / 2) + 1;
        const int right = int(centre.x() + screen.canvas.cellWidth() / 2) - 1;
        const int top = int(centre.y() - screen.canvas.cellHeight() / 2) + 1;
        const int bottom = int(centre.y() + screen.canvas.cellHeight() / 2) - 1;
        for (int y = top; y <= bottom && !inked[std::size_t(col)]; ++y) {
            for (int x = left; x <= right; ++x) {
                if (image.pixelColor(x, y) != background) {
                    inked[std::size_t(col)] = true;
                    break;
                }
            }
        }
    }
    return inked;
}

TEST(CanvasRenderer, AWideCharacterTakesTwoCellsAndAClusterStaysInItsCell) {
    Screen screen;
    // Row 0: an umbrella (two columns) between two letters; row 1: e with a combining acute,
    // then a plain e and a space; row 2: a red ideographic space.
    screen.feed("\x1b[?25l"
                "a\u2614b\r\ne\u0301e \r\n\x1b[41m\u3000\x1b[0m");
    const TerminalSnapshot snapshot = screen.emulator.snapshot();
    const TerminalRowView first = snapshot.grid()[0];
    ASSERT_EQ(first.cellWidth(1), 2);
    ASSERT_EQ(first.scalar(3), U'b');
    const QImage image = screen.grab();

    const std::vector<bool> wide = inkedColumns(screen, image, 0, 5);
    EXPECT_TRUE(wide[0] && wide[3]) << "the letters on both sides";
    EXPECT_TRUE(wide[1] || wide[2]) << "the wide glyph";
    EXPECT_FALSE(wide[4]);
    // The glyph sits across the border of its two cells.
    const QColor background = image.pixelColor(4, 4);
    const int border =
        int(TerminalCanvasWidget::kHorizontalPadding + 2 * screen.canvas.cellWidth());
    bool acrossBorder = false;
    for (int y = int(screen.cellCentre(0, 0).y() - 4); y < screen.cellCentre(0, 0).y() + 4; ++y) {
        acrossBorder = acrossBorder || (image.pixelColor(border - 1, y) != background &&
                                        image.pixelColor(border + 1, y) != background);
    }
    EXPECT_TRUE(acrossBorder);
    // Its background fills both cells.
    const QColor red = TerminalCanvasColors::ansi16(1);
    for (const int col : {0, 1}) {
        EXPECT_EQ(image.pixel(screen.cellCentre(2, col).toPoint()), red.rgb()) << col;
    }
    EXPECT_NE(image.pixel(screen.cellCentre(2, 2).toPoint()), red.rgb());

    // The cluster is drawn in its one cell, and differs from the plain e beside it only by the
    // mark above it.
    const std::vector<bool> cluster = inkedColumns(screen, image, 1, 4);
    EXPECT_TRUE(cluster[0] && cluster[1]);
    EXPECT_FALSE(cluster[2]);
    const auto inkRows = [&](int col) {
        std::vector<int> rows;
        const QPointF centre = screen.cellCentre(1, col);
        const int top = int(centre.y() - screen.canvas.cellHeight() / 2);
        for (int y = top; y < top + int(screen.canvas.cellHeight()); ++y) {
            for (int x = int(centre.x() - 3); x <= int(centre.x() + 3); ++x) {
                if (image.pixelColor(x, y) != background) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };
    const std::vector<int> marked = inkRows(0);
    const std::vector<int> plain = inkRows(1);
    ASSERT_FALSE(marked.empty());
    ASSERT_FALSE(plain.empty());
    EXPECT_LT(marked.front(), plain.front()) << "the acute sits above the e";
    EXPECT_EQ(marked.back(), plain.back());
}

// The box around the pixels of `area` that differ from the plain background.
QRect inkBounds(const QImage& image, const QRect& area) {
    const QColor background = image.pixelColor(4, 4);
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

TEST(CanvasRenderer, AnIdeographDrawsItsOwnGlyphAcrossTwoCells) {
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
        GTEST_SKIP() << "no font with CJK ideographs is installed";
    }
    // The canvas font has no ideographs, so they come from the fallback font. Without one each
    // would be the same missing-glyph box, no wider than one cell.
    Screen screen;
    screen.feed("\x1b[?25l\u4e2d\u8a9e");
    ASSERT_EQ(screen.emulator.snapshot().grid()[0].cellWidth(0), 2);
    const QImage image = screen.grab();
    const double cw = screen.canvas.cellWidth();
    const auto pair = [&](int col) {
        const QPointF topLeft = screen.cellCentre(0, col) - QPointF(cw / 2, 0) -
                                QPointF(0, screen.canvas.cellHeight() / 2);
        return QRectF(topLeft, QSizeF(2 * cw, screen.canvas.cellHeight())).toAlignedRect();
    };
    const std::vector<bool> inked = inkedColumns(screen, image, 0, 5);
    EXPECT_TRUE(inked[0] && inked[1] && inked[2] && inked[3]) << "both halves of both glyphs";
    EXPECT_FALSE(inked[4]);
    for (const int col : {0, 2}) {
        const QRect ink = inkBounds(image, pair(col));
        EXPECT_GT(ink.width(), 1.3 * cw) << "column " << col << " draws a box or a narrow glyph";
        EXPECT_GT(ink.height(), screen.canvas.cellHeight() / 2) << col;
    }
    EXPECT_NE(image.copy(pair(0)), image.copy(pair(2))) << "two ideographs drew alike";
}

TEST(CanvasRenderer, ScreensOfUnusualCharactersDraw) {
    // Wide characters everywhere, marks piled on one character, unassigned code points and
    // characters no font has: each draws, and the frame is complete.
    std::string text;
    for (int i = 0; i < 17; ++i) {
        text += "\u4e2d\u2614";
    }
    text += "\r\ne";
    for (int i = 0; i < 10000; ++i) {
        text += "\u0301";
    }
    text += "x\r\n\U0010FFFD\u0378\U000E0001\U0001F9FF\r\n";
    Screen screen;
    screen.feed(text);
    const QImage image = screen.grab();
    EXPECT_EQ(image.size(), screen.canvas.size());
    EXPECT_EQ(screen.emulator.snapshot().grid()[1].scalar(1), U'x');
}

} // namespace
} // namespace vornterm::testing

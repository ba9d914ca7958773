// The canvas on two screens of different pixel density: an offscreen platform with two screens
// side by side, the second at twice the logical DPI and so twice the ratio of the first.
#include "app/ui/TerminalCanvasWidget.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace vornterm::testing {
namespace {

class TwoScreensEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_config.open());
        m_config.write(R"({"screens": [
            {"name": "low", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
            {"name": "high", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 192}]})");
        m_config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + m_config.fileName().toLocal8Bit());
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryFile m_config;
    int m_argc = 1;
    char m_name[16] = "ui_screen_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TwoScreensEnvironment);

// A canvas with coloured text and lines, at a fixed place in a window shown on `screen`; no
// layout, so the canvas keeps its size when the window changes its own.
struct ShownCanvas {
    explicit ShownCanvas(QScreen* screen) {
        emulator.feed("\x1b[?25l\x1b[31mred \x1b[44mblue\x1b[0m \u2554\u2550\u2557 text\r\n"
                      "\u2551 \u2588\u2580 \u2551 \u4e2d");
        window.setScreen(screen);
        window.move(screen->geometry().topLeft() + QPoint(20, 20));
        window.resize(300, 200);
        canvas.setGeometry(10, 10, 200, 120);
        TerminalCanvasView view;
        view.snapshot = emulator.snapshot();
        view.fontSize = 13;
        canvas.apply(view);
        window.show();
    }
    ANSITerminalEmulator emulator{8, 40, 0};
    QWidget window;
    TerminalCanvasWidget canvas{&window};
};

TEST(CanvasOnTwoScreens, MovingToADenserScreenRedrawsAtItsRatioWithoutAResize) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* low = screens[0];
    QScreen* high = screens[1];
    if (low->devicePixelRatio() > high->devicePixelRatio()) {
        std::swap(low, high);
    }
    ASSERT_EQ(low->devicePixelRatio(), 1);
    ASSERT_EQ(high->devicePixelRatio(), 2);

    ShownCanvas moved(low);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moved.window));
    EXPECT_EQ(moved.canvas.grab().toImage().devicePixelRatio(), 1);

    moved.window.windowHandle()->setScreen(high);
    moved.window.move(high->geometry().topLeft() + QPoint(20, 20));
    QTRY_COMPARE(moved.canvas.devicePixelRatioF(), 2.0);
    QApplication::processEvents();
    ASSERT_EQ(moved.canvas.size(), QSize(200, 120)) << "the canvas itself was not resized";

    // Pixel for pixel what a canvas shown there from the start draws.
    ShownCanvas there(high);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&there.window));
    const QImage expected = there.canvas.grab().toImage();
    const QImage image = moved.canvas.grab().toImage();
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.size(), expected.size());
    EXPECT_TRUE(image == expected);
}

} // namespace
} // namespace vornterm::testing

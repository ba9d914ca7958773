// A canvas on screen (offscreen platform) showing an emulator's snapshot, with its callbacks
// recorded.
#pragma once

#include "app/ui/TerminalCanvasWidget.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vornterm::testing {

// Each test starts with an 800x600 canvas that already shows the empty emulator. feed and apply
// push the current emulator state and the fixture fields to the canvas. The canvas callbacks
// append to the recording vectors and counters below.
class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_canvas.resize(800, 600);
        apply();
    }

    // Shows the canvas in an active window with keyboard focus.
    void showFocused() {
        m_canvas.show();
        m_canvas.activateWindow();
        // The active window and keyboard focus are asserted so that key events sent later reach
        // the canvas.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_canvas));
        m_canvas.setFocus();
        ASSERT_TRUE(m_canvas.hasFocus());
    }

    void feed(std::string_view text) {
        m_emulator.feed(text);
        apply();
    }

    void apply() {
        // The whole view is rebuilt from the fixture fields on every call. A test changes an m_
        // field and then calls apply to push it.
        TerminalCanvasView view;
        view.paneID = m_paneID;
        view.snapshot = m_emulator.snapshot();
        view.fontSize = m_fontSize;
        view.cursorStyle = m_cursorStyle;
        view.isFocused = m_isFocused;
        view.isBroadcastActive = m_isBroadcastActive;
        view.searchMatches = m_matches;
        view.activeSearchMatchIndex = m_activeMatch;
        view.onInput = [this](const std::string& text) { m_inputs.push_back(text); };
        view.onResize = [this](int rows, int cols) { m_resizes.emplace_back(rows, cols); };
        view.onFocus = [this] { ++m_focusCalls; };
        view.onClear = [this] { ++m_clearCalls; };
        view.onZoom = [this](double delta) { m_zooms.push_back(delta); };
        view.onResetZoom = [this] { ++m_resetZoomCalls; };
        m_canvas.apply(view);
    }

    // Lines "line 0" … so that `count` rows leave the screen into the scrollback.
    void fillScrollback(int count) {
        std::string text;
        // Writes count + rows - 1 lines, each ending in CRLF. With 24 rows and count 5 that is 28
        // lines, plus the blank line the last CRLF opens. That makes 29 rows, so 5 leave the
        // screen.
        for (int i = 0; i < count + m_emulator.rows() - 1; ++i) {
            text += "line " + std::to_string(i) + "\r\n";
        }
        feed(text);
    }

    QPointF cellCentre(int row, int col) const {
        // Adds the widget padding to the cell midpoint. Row 0, column 0 maps to the padding plus
        // half a cell in each direction.
        return {TerminalCanvasWidget::kHorizontalPadding + (col + 0.5) * m_canvas.cellWidth(),
                TerminalCanvasWidget::kVerticalPadding + (row + 0.5) * m_canvas.cellHeight()};
    }

    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(&m_canvas, &press);
    }

    void mouse(QEvent::Type type, QPointF point, Qt::MouseButtons buttons = Qt::LeftButton) {
        // A move event reports no triggering button and only carries the held `buttons`. Every
        // other type reports the left button as its trigger.
        QMouseEvent event(type, point, m_canvas.mapToGlobal(point),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&m_canvas, &event);
    }

    ANSITerminalEmulator m_emulator{24, 80, 1000};
    TermUUID m_paneID = TermUUID::generate();
    double m_fontSize = 13;
    TerminalCursorStyle m_cursorStyle = TerminalCursorStyle::block;
    bool m_isFocused = false;
    bool m_isBroadcastActive = false;
    std::vector<TerminalSearchMatch> m_matches;
    int m_activeMatch = 0;
    TerminalCanvasWidget m_canvas;
    std::vector<std::string> m_inputs;
    std::vector<std::pair<int, int>> m_resizes;
    std::vector<double> m_zooms;
    int m_focusCalls = 0;
    int m_clearCalls = 0;
    int m_resetZoomCalls = 0;
};

} // namespace vornterm::testing

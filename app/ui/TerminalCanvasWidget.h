// The on-screen terminal of one pane: shows a snapshot through its renderer (rows with their
// colours, search hits and selection) with the cursor, input-method pre-edit and scroll indicator
// on top, and turns keys, input-method text, mouse, wheel and paste into input.
#pragma once

#include "app/ui/TerminalCanvasView.h"
#include "app/ui/canvas/TerminalCanvasRenderer.h"
#include "app/ui/canvas/TerminalMouseReport.h"

#include <QElapsedTimer>
#include <QFont>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

class QKeyEvent;
class QTimer;

namespace vornterm {

class TerminalCanvasWidget : public QWidget {
public:
    static constexpr double kHorizontalPadding = TerminalCanvasRenderer::kHorizontalPadding;
    static constexpr double kVerticalPadding = TerminalCanvasRenderer::kVerticalPadding;
    static constexpr int kBlinkIntervalMs = 580;

    // A position on an absolute line; ordered by line, then column.
    struct GridPosition {
        int lineIndex = 0;
        int col = 0;
        friend auto operator<=>(const GridPosition&, const GridPosition&) = default;
    };

    // Whether Caps Lock is on for a key event; Qt leaves it to the platform's native state.
    using CapsLockReader = std::function<bool(const QKeyEvent&)>;

    explicit TerminalCanvasWidget(QWidget* parent = nullptr);
    ~TerminalCanvasWidget() override;

    // Replaces the reader of the platform's native key state (tests drive Caps Lock with it).
    void setCapsLockReader(CapsLockReader reader);

    void apply(const TerminalCanvasView& view);

    // Rows and columns that fit a view of this size, or nothing for a view of 40 or less.
    static std::optional<std::pair<int, int>> gridSizeFor(double width, double height,
                                                          double cellWidth, double cellHeight);
    // The font the canvas picks for a size, before traits.
    static QFont regularFontFor(double fontSize);

    double cellWidth() const { return m_renderer.cellWidth(); }
    double cellHeight() const { return m_renderer.cellHeight(); }
    double fontSize() const { return m_view.fontSize; }
    int scrollOffsetLines() const { return m_scrollOffsetLines; }
    const TerminalSnapshot& snapshot() const { return m_snapshot; }
    bool cursorBlinkOn() const { return m_cursorBlinkOn; }
    // The ordered selection, or nothing when none is shown.
    std::optional<std::pair<GridPosition, GridPosition>> selection() const;
    void selectWord(int lineIndex, int col);
    void selectLine(int lineIndex);
    // The selected text, lines joined by U+000A and their trailing spaces removed.
    QString selectedText() const;

    // Copies the selection as plain text; false when there was nothing to copy.
    bool copySelectionToClipboard();
    void pasteFromClipboard();
    // Pastes the primary selection (the text last selected anywhere on the desktop).
    void pasteFromPrimarySelection();
    const QString& preeditText() const { return m_preedit; }
    // The renderer's last frame: what it drew and what it moved (tests and benchmarks read it).
    const TerminalCanvasRenderer::Stats& lastRenderStats() const { return m_renderer.lastStats(); }
    // The paste payload for clipboard text: line ends as CR, bracketed when asked.
    static std::string pastePayload(const QString& clipboardText, bool bracketed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The mouse and focus modes the program asked for.
    struct ProgramModes {
        TerminalMouseReport::Tracking tracking = TerminalMouseReport::Tracking::off;
        TerminalMouseReport::Encoding encoding = TerminalMouseReport::Encoding::classic;
        bool focusReports = false;
        bool alternateScroll = true;
    };
    ProgramModes programModes() const;

    void rebuildFonts();
    // Brings the renderer's image up to date and repaints what changed on screen: rows, and the
    // cursor, pre-edit and scroll indicator where they were and where they are.
    void refresh();
    QRegion renderFrame();
    QRegion overlayRegion() const;
    QRectF cursorRect() const;
    void returnToBottom();
    void publishPrimarySelection();
    // Sends a mouse report when the program asked for one and Shift is not held; true if the
    // event went to the program.
    bool reportMouse(TerminalMouseReport::Kind kind, int button, const QMouseEvent& event);
    // New output repaints at most once per frame of the screen; other changes repaint at once.
    void scheduleOutputFrame();
    int frameIntervalMs() const;
    void reportResizeIfNeeded();
    void scrollToActiveSearchMatchIfNeeded();
    bool performShortcut(QKeyEvent* event, bool onlyAsk);
    void sendInput(const std::string& text);
    GridPosition gridPosition(QPointF point) const;
    int firstVisibleLine() const;
    int scrollbackRows() const { return m_snapshot.scrollback().size(); }
    void drawCursor(QPainter& painter);
    void drawPreedit(QPainter& painter);
    void drawScrollIndicator(QPainter& painter, int offset, int maxOffset);

    // The configuration last applied; its snapshot is kept in m_snapshot instead, which changes
    // only with the revision.
    TerminalCanvasView m_view;
    TerminalSnapshot m_snapshot;
    TerminalCanvasRenderer m_renderer;
    QRegion m_paintedOverlay; // where the cursor, pre-edit and indicator were last painted
    QString m_preedit;
    bool m_selecting = false; // a left-button drag is under way
    QElapsedTimer m_lastDoubleClick;
    int m_lastDoubleClickLine = -1;
    int m_reportedButton = -1; // the button whose press went to the program
    GridPosition m_lastReportedCell{-1, -1};
    int m_scrollOffsetLines = 0;
    int m_lastReportedRows = 0;
    int m_lastReportedCols = 0;
    std::uint64_t m_lastSnapshotRevision = std::numeric_limits<std::uint64_t>::max();
    std::optional<GridPosition> m_selectionStart;
    std::optional<GridPosition> m_selectionEnd;
    bool m_cursorBlinkOn = true;
    QTimer* m_blinkTimer = nullptr;
    QTimer* m_frameTimer = nullptr;
    QElapsedTimer m_lastPaint;
    CapsLockReader m_capsLockReader;
    int m_wheelRemainder = 0; // eighths of a degree not yet worth a notch
};

} // namespace vornterm

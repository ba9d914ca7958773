// The on-screen terminal of one pane: paints a snapshot cell by cell with its colours, search hits,
// selection, cursor and scroll indicator, and turns keys, mouse, wheel and paste into input.
#pragma once

#include "app/ui/TerminalCanvasView.h"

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
    static constexpr double kHorizontalPadding = 10;
    static constexpr double kVerticalPadding = 8;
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

    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    double fontSize() const { return m_view.fontSize; }
    int scrollOffsetLines() const { return m_scrollOffsetLines; }
    const TerminalSnapshot& snapshot() const { return m_snapshot; }
    bool cursorBlinkOn() const { return m_cursorBlinkOn; }
    // The ordered selection, or nothing when none is shown.
    std::optional<std::pair<GridPosition, GridPosition>> selection() const;
    void selectWord(int lineIndex, int col);

    // Copies the selection as plain text; false when there was nothing to copy.
    bool copySelectionToClipboard();
    void pasteFromClipboard();
    // The paste payload for clipboard text: line ends as CR, bracketed when asked.
    static std::string pastePayload(const QString& clipboardText, bool bracketed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void rebuildFonts();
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
    void drawRow(class QPainter& painter, TerminalRowView row, int lineIndex, double y,
                 const std::optional<std::pair<GridPosition, GridPosition>>& selection);
    void drawCursor(QPainter& painter);
    void drawScrollIndicator(QPainter& painter, int offset, int maxOffset);

    // The configuration last applied; its snapshot is kept in m_snapshot instead, which changes
    // only with the revision.
    TerminalCanvasView m_view;
    TerminalSnapshot m_snapshot;
    QFont m_regularFont;
    QFont m_boldFont;
    QFont m_italicFont;
    QFont m_boldItalicFont;
    std::array<QFont, 8> m_runFonts; // by face (bold + 2 × italic) × 2 + underline
    double m_ascent = 0;
    double m_cellWidth = 8;
    double m_cellHeight = 17;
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

// The terminal canvas: showing the renderer's image with its overlays, and input.
#include "app/ui/TerminalCanvasWidget.h"

#include "app/ui/TerminalCanvasColors.h"
#include "app/ui/TerminalKeyTranslator.h"
#include "core/terminal/ANSITerminalEmulator.h"
#include "core/terminal/TerminalClusters.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vornterm {

namespace colors = TerminalCanvasColors;
namespace mouse = TerminalMouseReport;

namespace {

// apply ignores a font size change of 0.05 or less. A value that differs only by floating-point
// drift therefore neither rebuilds the fonts nor reports a new grid size.
constexpr double kFontSizeTolerance = 0.05;
// Lines a wheel notch moves, in the scrollback and as cursor keys on the alternate screen.
constexpr int kLinesPerNotch = 3;

// Used before taking focus, so a pane marked focused never pulls the keyboard away from an editor
// such as a find field.
bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// An empty cell stores scalar 0; it counts as a space for word breaks and for the text drawn in a
// block cursor.
char32_t displayScalar(char32_t scalar) {
    return scalar == 0 ? U' ' : scalar;
}

// Returns -1 for buttons that mouse reports do not name; every caller checks for a value of 0 or
// more first.
int reportButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return mouse::kLeft;
    case Qt::MiddleButton:
        return mouse::kMiddle;
    case Qt::RightButton:
        return mouse::kRight;
    default:
        return -1;
    }
}

} // namespace

// The snapshot starts from a blank emulator, so drawing, cursor placement and grid maths have a
// grid to read before the first apply().
TerminalCanvasWidget::TerminalCanvasWidget(QWidget* parent)
    : QWidget(parent)
    , m_snapshot(ANSITerminalEmulator(28, 100, 5000).snapshot()) {
    // A freshly generated ID, so the first apply() with the pane's real ID always counts as a new
    // pane and resets scroll, selection and the reported size.
    m_view.paneID = TermUUID::generate();
    setFocusPolicy(Qt::StrongFocus);
    // Dead keys, Compose and IBus/Fcitx reach the canvas as input-method events.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Motion events arrive only while a button is held, until apply() sees a snapshot asking for
    // any-event tracking.
    setMouseTracking(false);
    rebuildFonts();
    // Installs the default reader, so m_capsLockReader is never empty when performShortcut calls
    // it.
    setCapsLockReader({});
    // The single-shot timer that delays an output-only repaint until a frame interval has passed
    // since the last paint (see scheduleOutputFrame).
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { refresh(); });
}

TerminalCanvasWidget::~TerminalCanvasWidget() = default;

// An empty reader is replaced with one that reads Caps Lock from the event's native modifiers for
// the running platform, so callers can pass {} to restore the default.
void TerminalCanvasWidget::setCapsLockReader(CapsLockReader reader) {
    if (!reader) {
        reader = [](const QKeyEvent& event) {
            return TerminalKeyTranslator::capsLockOn(event.nativeModifiers(),
                                                     QGuiApplication::platformName());
        };
    }
    m_capsLockReader = std::move(reader);
}

QFont TerminalCanvasWidget::regularFontFor(double fontSize) {
    return TerminalCanvasRenderer::regularFontFor(fontSize);
}

void TerminalCanvasWidget::rebuildFonts() {
    m_renderer.setFontSize(m_view.fontSize);
}

// The callbacks are replaced on every call, since they may capture new state. The other fields are
// compared, and any difference triggers one immediate refresh. The snapshot is judged only by its
// revision number.
void TerminalCanvasWidget::apply(const TerminalCanvasView& view) {
    m_view.onInput = view.onInput;
    m_view.onResize = view.onResize;
    m_view.onFocus = view.onFocus;
    m_view.onClear = view.onClear;
    m_view.onZoom = view.onZoom;
    m_view.onResetZoom = view.onResetZoom;

    bool changed = false;
    // A different pane drops the scroll position, the selection and the last reported grid size.
    // The zeroed size makes the next reportResizeIfNeeded send the size to the new pane even if it
    // is unchanged.
    if (view.paneID != m_view.paneID) {
        m_view.paneID = view.paneID;
        m_scrollOffsetLines = 0;
        m_selectionStart.reset();
        m_selectionEnd.reset();
        m_lastReportedRows = 0;
        m_lastReportedCols = 0;
        changed = true;
    }
    // A new font changes the cell size, and so the number of rows and columns that fit, so the
    // size is reported again.
    if (std::abs(view.fontSize - m_view.fontSize) > kFontSizeTolerance) {
        m_view.fontSize = view.fontSize;
        rebuildFonts();
        reportResizeIfNeeded();
        changed = true;
    }
    if (view.cursorStyle != m_view.cursorStyle ||
        view.isBroadcastActive != m_view.isBroadcastActive) {
        m_view.cursorStyle = view.cursorStyle;
        m_view.isBroadcastActive = view.isBroadcastActive;
        changed = true;
    }
    if (view.isFocused != m_view.isFocused) {
        m_view.isFocused = view.isFocused;
        changed = true;
        // Focus is taken only when the widget is visible, does not already have it, and the
        // focused widget is not a text editor.
        if (m_view.isFocused && isVisible() && !hasFocus() &&
            !isTextEditor(QApplication::focusWidget())) {
            setFocus(Qt::OtherFocusReason);
        }
    }
    // A changed match list or active index moves the view so that the active match is centred,
    // before the refresh below draws it.
    if (view.searchMatches != m_view.searchMatches ||
        view.activeSearchMatchIndex != m_view.activeSearchMatchIndex) {
        m_view.searchMatches = view.searchMatches;
        m_view.activeSearchMatchIndex = view.activeSearchMatchIndex;
        scrollToActiveSearchMatchIfNeeded();
        changed = true;
    }
    if (changed) {
        refresh();
    }
    // A snapshot with the same revision is not copied, so repeated apply() calls with unchanged
    // output cost little.
    if (view.snapshot.revision() != m_lastSnapshotRevision) {
        m_snapshot = view.snapshot;
        m_lastSnapshotRevision = view.snapshot.revision();
        // The alternate screen is always shown at the bottom. On the main screen the offset is
        // clamped, in case the scrollback shrank below it.
        m_scrollOffsetLines =
            m_snapshot.isAlternateScreen() ? 0 : std::min(m_scrollOffsetLines, scrollbackRows());
        // Motion without a button is only delivered while tracked.
        setMouseTracking(programModes().tracking == mouse::Tracking::anyEvent);
        // Output-only changes go through scheduleOutputFrame, which limits repaints to about one
        // per screen refresh.
        if (!changed) {
            scheduleOutputFrame();
        }
    }
}

// Gives one frame at the screen's refresh rate, clamped to 4–33 ms. 60 Hz gives floor(1000/60) =
// 16 ms, 144 Hz gives 6 ms, and 20 Hz would give 50 ms, clamped to 33. A screen reporting 1 Hz or
// less, or no screen, is treated as 60 Hz.
int TerminalCanvasWidget::frameIntervalMs() const {
    const QScreen* shownOn = screen();
    const double rate = shownOn && shownOn->refreshRate() > 1 ? shownOn->refreshRate() : 60;
    return std::clamp(int(std::floor(1000 / rate)), 4, 33);
}

// If the last paint was at least one interval ago, the widget refreshes at once. Otherwise the
// timer waits out the rest of the interval: with a 16 ms interval and a paint 5 ms ago, it fires
// in 11 ms. A widget that has never painted counts as a full interval since.
void TerminalCanvasWidget::scheduleOutputFrame() {
    if (m_frameTimer->isActive()) {
        return; // the frame already due shows this snapshot too
    }
    const int interval = frameIntervalMs();
    const qint64 sinceLastPaint = m_lastPaint.isValid() ? m_lastPaint.elapsed() : interval;
    if (sinceLastPaint >= interval) {
        refresh(); // a key's echo after a quiet moment shows without delay
        return;
    }
    m_frameTimer->start(int(interval - sinceLastPaint));
}

void TerminalCanvasWidget::scrollToActiveSearchMatchIfNeeded() {
    const int count = int(m_view.searchMatches.size());
    if (count == 0 || m_view.activeSearchMatchIndex < 0 || m_view.activeSearchMatchIndex >= count) {
        return;
    }
    const int line = m_view.searchMatches[std::size_t(m_view.activeSearchMatchIndex)].lineIndex;
    const int rows = m_snapshot.rows();
    const int maxFirst = std::max(m_snapshot.totalLineCount() - rows, 0);
    const int first = std::clamp(line - rows / 2, 0, maxFirst);
    m_scrollOffsetLines = maxFirst - first;
}

int TerminalCanvasWidget::firstVisibleLine() const {
    const int rows = m_snapshot.rows();
    const int total = m_snapshot.totalLineCount();
    const int maxOffset = std::max(total - rows, 0);
    const int offset = std::min(std::max(m_scrollOffsetLines, 0), maxOffset);
    return total - rows - offset;
}

// Returns nothing when either end is missing or both ends are equal, as after a click without a
// drag. Otherwise the ends come back ordered by GridPosition's operator<, earlier end first.
std::optional<std::pair<TerminalCanvasWidget::GridPosition, TerminalCanvasWidget::GridPosition>>
TerminalCanvasWidget::selection() const {
    if (!m_selectionStart || !m_selectionEnd || *m_selectionStart == *m_selectionEnd) {
        return std::nullopt;
    }
    return std::minmax(*m_selectionStart, *m_selectionEnd);
}

// ---- Drawing ------------------------------------------------------------------------------------

TerminalCanvasWidget::ProgramModes TerminalCanvasWidget::programModes() const {
    // Rebuilt from the current snapshot on every call, translating the emulator's mouse enums into
    // those of TerminalMouseReport; the emulator's x10 encoding is the classic one.
    ProgramModes modes;
    switch (m_snapshot.mouseTracking()) {
    case TerminalMouseTracking::off:
        modes.tracking = mouse::Tracking::off;
        break;
    case TerminalMouseTracking::x10:
        modes.tracking = mouse::Tracking::x10;
        break;
    case TerminalMouseTracking::normal:
        modes.tracking = mouse::Tracking::normal;
        break;
    case TerminalMouseTracking::buttonEvent:
        modes.tracking = mouse::Tracking::buttonEvent;
        break;
    case TerminalMouseTracking::anyEvent:
        modes.tracking = mouse::Tracking::anyEvent;
        break;
    }
    switch (m_snapshot.mouseEncoding()) {
    case TerminalMouseEncoding::x10:
        modes.encoding = mouse::Encoding::classic;
        break;
    case TerminalMouseEncoding::sgr:
        modes.encoding = mouse::Encoding::sgr;
        break;
    case TerminalMouseEncoding::urxvt:
        modes.encoding = mouse::Encoding::urxvt;
        break;
    }
    modes.focusReports = m_snapshot.focusEventMode();
    modes.alternateScroll = m_snapshot.alternateScrollMode();
    return modes;
}

// Returns the region of the image the renderer changed, which refresh turns into widget updates.
QRegion TerminalCanvasWidget::renderFrame() {
    // The ratio can change without a resize (the window moved to a denser screen); the image
    // follows it before drawing, or it would be scaled up blurred until the next resize.
    m_renderer.setSize(size(), devicePixelRatioF());
    TerminalRenderFrame frame;
    frame.snapshot = &m_snapshot;
    frame.firstLine = firstVisibleLine();
    // The selection is passed in buffer line indices; the renderer gets nothing when there is no
    // selection.
    if (const auto range = selection()) {
        frame.selection = TerminalSelectionSpan{range->first.lineIndex, range->first.col,
                                                range->second.lineIndex, range->second.col};
    }
    frame.searchMatches = &m_view.searchMatches;
    frame.activeSearchMatchIndex = m_view.activeSearchMatchIndex;
    return m_renderer.render(frame);
}

// The rectangle sits on the renderer's rectangle for the cursor row, starting at the padding plus
// cursor column times cell width. The bounds check guards the width test when the cursor lies
// outside the grid.
QRectF TerminalCanvasWidget::cursorRect() const {
    const QRect row = m_renderer.rowRect(m_snapshot.cursorRow());
    // On the left half of a wide character the cursor covers both halves.
    int columns = 1;
    const TerminalGridView grid = m_snapshot.grid();
    const int r = m_snapshot.cursorRow();
    const int c = m_snapshot.cursorCol();
    if (r >= 0 && r < grid.size() && c >= 0 && c < grid[r].size() &&
        grid[r].view().cellWidth(c) == 2) {
        columns = 2;
    }
    return QRectF(kHorizontalPadding + m_snapshot.cursorCol() * cellWidth(), row.top(),
                  cellWidth() * columns, cellHeight());
}

// Lists the areas painted over the image. While scrolled back, that is only the 8-pixel strip on
// the right for the indicator, since cursor and preedit are hidden then. Otherwise it is the
// cursor, always taken two cells wide, plus the preedit text. Each grows by one pixel for
// antialiased edges.
QRegion TerminalCanvasWidget::overlayRegion() const {
    QRegion region;
    const int offset = std::min(std::max(m_scrollOffsetLines, 0),
                                std::max(m_snapshot.totalLineCount() - m_snapshot.rows(), 0));
    if (offset > 0) {
        region += QRect(width() - 8, 0, 8, height());
        return region;
    }
    if (m_snapshot.cursorVisible() || !m_preedit.isEmpty()) {
        QRectF cursor = cursorRect();
        cursor.setWidth(cellWidth() * 2); // a wide character under the cursor
        region += cursor.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (!m_preedit.isEmpty()) {
        const QRectF cursor = cursorRect();
        const double textWidth = QFontMetricsF(m_renderer.font(TerminalGlyphCache::regular))
                                     .horizontalAdvance(m_preedit);
        region += QRectF(cursor.left(), cursor.top(), textWidth + cellWidth(), cellHeight())
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    return region;
}

void TerminalCanvasWidget::refresh() {
    // Damage is the newly rendered area, plus the overlays now, plus the overlays painted last
    // time. Including the last overlays erases a cursor or indicator that moved or disappeared.
    QRegion damage = renderFrame();
    const QRegion overlay = overlayRegion();
    damage += overlay;
    damage += m_paintedOverlay;
    if (!damage.isEmpty()) {
        update(damage);
    }
}

// Copies each exposed rectangle from the image in device pixels. At ratio 1.5, rect (3,3,5,5)
// reads source (4,4,8,8), rounding outwards so no edge pixel is lost.
void TerminalCanvasWidget::paintEvent(QPaintEvent* event) {
    m_lastPaint.start();
    // A paint that was not asked for by refresh() (an expose, a grab) still shows the newest state.
    const QRegion late = renderFrame() - event->region();
    QPainter painter(this);
    const QImage& image = m_renderer.image();
    const qreal ratio = image.devicePixelRatio();
    for (const QRect& rect : event->region()) {
        const QRect source(int(std::floor(rect.x() * ratio)), int(std::floor(rect.y() * ratio)),
                           int(std::ceil(rect.width() * ratio)),
                           int(std::ceil(rect.height() * ratio)));
        painter.drawImage(QRectF(rect), image, source);
    }

    const int rows = m_snapshot.rows();
    const int total = m_snapshot.totalLineCount();
    const int maxOffset = std::max(total - rows, 0);
    const int offset = std::min(std::max(m_scrollOffsetLines, 0), maxOffset);
    // The same clamped offset as firstVisibleLine. While scrolled back, cursor and preedit are not
    // drawn, because they belong to the bottom screen.
    if (offset > 0) {
        drawScrollIndicator(painter, offset, maxOffset);
    } else {
        if (m_snapshot.cursorVisible()) {
            drawCursor(painter);
        }
        drawPreedit(painter);
    }
    // Remembers what the overlays covered, so the next refresh repaints those areas even if the
    // overlays have gone.
    m_paintedOverlay = overlayRegion();
    if (!late.isEmpty()) {
        update(late);
    }
}

// Draws the preedit over the cell backgrounds: a strip the width of the composed text is filled
// with the default background first, so the cells beneath do not show through.
void TerminalCanvasWidget::drawPreedit(QPainter& painter) {
    if (m_preedit.isEmpty()) {
        return;
    }
    // Text still being composed shows at the cursor, underlined, over the cell backgrounds.
    const QFont& font = m_renderer.font(TerminalGlyphCache::regular);
    const QRectF cursor = cursorRect();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(m_preedit);
    painter.fillRect(QRectF(cursor.left(), cursor.top(), textWidth, cellHeight()),
                     colors::defaultBackground());
    QFont underlined = font;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(colors::defaultForeground());
    // The baseline is the row top plus 1 plus the ascent, the same as the glyph the block cursor
    // redraws.
    painter.drawText(QPointF(cursor.left(), cursor.top() + 1 + m_renderer.ascent()), m_preedit);
}

// The cursor blinks only while the widget has keyboard focus. Without focus, a block becomes an
// outline at alpha 0.75, and a bar or underline is shown steadily at alpha 0.45. With focus, a bar
// or underline is hidden during the off half of the blink.
void TerminalCanvasWidget::drawCursor(QPainter& painter) {
    const bool focused = hasFocus();
    const bool on = focused && m_cursorBlinkOn;
    QColor color = m_view.isBroadcastActive ? colors::cursorBroadcast() : colors::cursorIndigo();
    const QRectF cell = cursorRect();
    const double x = cell.x();
    const double y = cell.y();
    const double cw = cell.width();
    const double ch = cell.height();

    const auto withAlpha = [&color](double alpha) {
        QColor c = color;
        c.setAlphaF(float(alpha));
        return c;
    };
    switch (m_view.cursorStyle) {
    case TerminalCursorStyle::block:
        if (on) {
            painter.fillRect(QRectF(x, y, cw, ch), color);
            const TerminalGridView grid = m_snapshot.grid();
            const int row = m_snapshot.cursorRow();
            const int col = m_snapshot.cursorCol();
            if (row >= 0 && row < grid.size() && col >= 0 && col < grid[row].size()) {
                const char32_t value = grid[row].packed(col).scalar();
                // Under a solid block, the cell's character is redrawn in the background colour so
                // it stays readable. Blank cells and the right half of a wide character are
                // skipped.
                if (displayScalar(value) != U' ' && value != kWideContinuation) {
                    painter.setFont(m_renderer.font(TerminalGlyphCache::regular));
                    painter.setPen(colors::defaultBackground());
                    painter.drawText(QPointF(x, y + 1 + m_renderer.ascent()),
                                     TerminalGlyphCache::textOf(value));
                }
            }
        } else {
            QPen pen(withAlpha(0.75));
            pen.setWidthF(1.2);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1.2-pixel pen, so the outline stays inside the cell and inside the
            // damaged area.
            painter.drawRect(QRectF(x + 0.6, y + 0.6, cw - 1.2, ch - 1.2));
        }
        break;
    case TerminalCursorStyle::bar:
    case TerminalCursorStyle::underline: {
        if (focused && !on) {
            break;
        }
        const QColor fill = withAlpha(on ? 0.95 : 0.45);
        if (m_view.cursorStyle == TerminalCursorStyle::bar) {
            painter.fillRect(QRectF(x, y + 1, 2, ch - 2), fill);
        } else {
            painter.fillRect(QRectF(x, y + ch - 2.5, cw, 2.2), fill);
        }
        break;
    }
    }
}

// The track is the height minus 16, at least 24. The thumb is proportional to rows/total and kept
// between 24 and half the track. With height 416, 24 rows and 1024 lines: track 400, raw thumb
// 9.4, raised to 24. At the top of the scrollback, offset equals maxOffset and the thumb sits at
// kVerticalPadding. As the offset falls it moves down.
void TerminalCanvasWidget::drawScrollIndicator(QPainter& painter, int offset, int maxOffset) {
    const double rows = m_snapshot.rows();
    const double total = m_snapshot.totalLineCount();
    const double track = std::max(height() - 16.0, 24.0);
    const double thumb =
        std::max(std::min(track * rows / std::max(rows, total), track * 0.5), 24.0);
    const double top =
        (1 - double(offset) / std::max(maxOffset, 1)) * (track - thumb) + kVerticalPadding;
    QPainterPath path;
    path.addRoundedRect(QRectF(width() - 7.0, top, 4, thumb), 2, 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, colors::scrollIndicator());
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// ---- Input --------------------------------------------------------------------------------------

bool TerminalCanvasWidget::event(QEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Either event can mean a new device pixel ratio; the image is rebuilt only if its ratio
    // really differs.
    const bool ratioMayHaveChanged = event->type() == QEvent::DevicePixelRatioChange ||
                                     event->type() == QEvent::ScreenChangeInternal;
#else
    // Before 6.6 a widget learns of a new ratio only through the change of its window's screen.
    const bool ratioMayHaveChanged = event->type() == QEvent::ScreenChangeInternal;
#endif
    if (ratioMayHaveChanged && devicePixelRatioF() != m_renderer.image().devicePixelRatio()) {
        m_renderer.setSize(size(), devicePixelRatioF());
        update();
    }
    // Offered before the window's shortcuts, as a key equivalent would be.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (performShortcut(keyEvent, true)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Acts only while focused. With onlyAsk, it reports whether the key would be handled without doing
// anything. Copy claims the key only when a selection exists, so without one the window's shortcut
// gets it. Paste, clear and the zoom shortcuts always claim it.
bool TerminalCanvasWidget::performShortcut(QKeyEvent* event, bool onlyAsk) {
    if (!hasFocus()) {
        return false;
    }
    const auto shortcut =
        TerminalKeyTranslator::shortcut(event->key(), event->modifiers(), m_capsLockReader(*event));
    if (!shortcut) {
        return false;
    }
    switch (*shortcut) {
    case TerminalCanvasShortcut::copy:
        // A real copy still returns false if the selection holds only blank cells.
        return onlyAsk ? selection().has_value() : copySelectionToClipboard();
    case TerminalCanvasShortcut::paste:
        if (!onlyAsk) {
            pasteFromClipboard();
        }
        return true;
    case TerminalCanvasShortcut::clear:
        if (!onlyAsk) {
            if (m_view.onClear) {
                m_view.onClear();
            }
            // After a clear, the local scroll position and selection refer to content that is
            // gone, so they are dropped as well.
            m_scrollOffsetLines = 0;
            m_selectionStart.reset();
            m_selectionEnd.reset();
            refresh();
        }
        return true;
    case TerminalCanvasShortcut::zoomIn:
    case TerminalCanvasShortcut::zoomOut:
        if (!onlyAsk && m_view.onZoom) {
            m_view.onZoom(*shortcut == TerminalCanvasShortcut::zoomIn ? 1.0 : -1.0);
        }
        return true;
    case TerminalCanvasShortcut::resetZoom:
        if (!onlyAsk && m_view.onResetZoom) {
            m_view.onResetZoom();
        }
        return true;
    }
    return false;
}

// The order matters: canvas shortcuts first, then shortcut keys the canvas declined, then
// Shift+PageUp/PageDown for local scrolling, and only then translation to terminal input.
void TerminalCanvasWidget::keyPressEvent(QKeyEvent* event) {
    if (performShortcut(event, false)) {
        event->accept();
        return;
    }
    // A shortcut key the canvas declined (nothing to copy, Caps Lock on) is not typed either: it
    // goes on to the window, as Ctrl+Shift+C must never interrupt the shell.
    if (TerminalKeyTranslator::shortcutKey(event->key(), event->modifiers())) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (shift && !m_snapshot.isAlternateScreen() &&
        (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // Scrolls a page minus two lines, so some context stays on screen: 24 rows move 22 lines,
        // and a grid of 2 rows or fewer moves 1. On the alternate screen these keys go to the
        // program.
        const int page = std::max(m_snapshot.rows() - 2, 1);
        m_scrollOffsetLines = event->key() == Qt::Key_PageUp
                                  ? std::min(m_scrollOffsetLines + page, scrollbackRows())
                                  : std::max(m_scrollOffsetLines - page, 0);
        refresh();
        event->accept();
        return;
    }
    // The translation depends on application cursor mode. Keys with no terminal meaning go to
    // QWidget for normal handling.
    const auto text = TerminalKeyTranslator::translate(
        event->key(), event->modifiers(), event->text(), m_snapshot.applicationCursorKeys());
    if (!text) {
        QWidget::keyPressEvent(event);
        return;
    }
    sendInput(*text);
    // Typing jumps back to the bottom, drops the selection and restarts the blink with the cursor
    // shown.
    m_scrollOffsetLines = 0;
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_cursorBlinkOn = true;
    refresh();
    event->accept();
}

// Committed text goes to the terminal as UTF-8 and acts like typing. The preedit is replaced every
// time, so an empty preedit clears the composed text that was shown.
void TerminalCanvasWidget::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        sendInput(commit.toStdString());
        m_scrollOffsetLines = 0;
        m_selectionStart.reset();
        m_selectionEnd.reset();
        m_cursorBlinkOn = true;
    }
    m_preedit = event->preeditString();
    refresh();
    event->accept();
}

// Tells the input method where the cursor is, so its candidate window opens there. Surrounding
// text and selection are reported as empty, and the cursor and anchor positions as the end of the
// preedit.
QVariant TerminalCanvasWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().toAlignedRect();
    case Qt::ImFont:
        return m_renderer.font(TerminalGlyphCache::regular);
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(m_preedit.size());
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// Returning false stops Qt from moving focus, so Tab reaches keyPressEvent.
bool TerminalCanvasWidget::focusNextPrevChild(bool) {
    return false; // Tab and Shift+Tab belong to the terminal
}

void TerminalCanvasWidget::sendInput(const std::string& text) {
    if (m_view.onInput) {
        m_view.onInput(text);
    }
}

// Line breaks become carriage returns, as Enter sends them. CRLF is replaced first so it yields
// one CR, not two: "a\r\nb\nc" becomes "a\rb\rc". In bracketed paste mode the payload is wrapped
// in ESC[200~ … ESC[201~.
std::string TerminalCanvasWidget::pastePayload(const QString& clipboardText, bool bracketed) {
    QString text = clipboardText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    std::string payload = text.toStdString();
    if (bracketed) {
        payload = "\x1b[200~" + payload + "\x1b[201~";
    }
    return payload;
}

// Refreshes only if the view was actually scrolled back.
void TerminalCanvasWidget::returnToBottom() {
    if (m_scrollOffsetLines != 0) {
        m_scrollOffsetLines = 0;
        refresh();
    }
}

void TerminalCanvasWidget::pasteFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty()) {
        return;
    }
    sendInput(pastePayload(text, m_snapshot.bracketedPasteMode()));
    returnToBottom();
}

// Where the platform has no selection clipboard, the middle button pastes the regular clipboard
// instead.
void TerminalCanvasWidget::pasteFromPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection
                                                                        : QClipboard::Clipboard);
    if (text.isEmpty()) {
        return;
    }
    sendInput(pastePayload(text, m_snapshot.bracketedPasteMode()));
    returnToBottom();
}

QString TerminalCanvasWidget::selectedText() const {
    const auto range = selection();
    if (!range) {
        return {};
    }
    const auto [start, end] = *range;
    QString text;
    for (int line = start.lineIndex; line <= end.lineIndex; ++line) {
        if (line != start.lineIndex) {
            text.push_back(QLatin1Char('\n'));
        }
        const TerminalRowView row = m_snapshot.line(line);
        const int lastIndex = row.size() - 1;
        const int from = line == start.lineIndex ? std::max(start.col, 0) : 0;
        // An end column past the row's last cell is clamped to it, so drag positions beyond a
        // shorter line are fine.
        const int to = line == end.lineIndex && end.col < lastIndex ? end.col : lastIndex;
        // A start column beyond a shorter row contributes nothing, but the newline before it has
        // already been added.
        if (to < from || from >= row.size()) {
            continue;
        }
        std::string lineText;
        for (int c = from; c <= to; ++c) {
            if (row.isContinuation(c)) {
                continue; // the right half of a wide character comes with its left
            }
            const char32_t scalar = row.scalar(c);
            if (scalar == 0) {
                lineText.push_back(' ');
            } else {
                // The cell's cluster text is appended, not just its base scalar, so combined
                // characters are copied whole.
                lineText += row.cluster(c);
            }
        }
        while (!lineText.empty() && lineText.back() == ' ') {
            lineText.pop_back();
        }
        text += QString::fromStdString(lineText);
    }
    return text;
}

bool TerminalCanvasWidget::copySelectionToClipboard() {
    const QString text = selectedText();
    // Returning false lets performShortcut report the key as unhandled when nothing but blanks was
    // selected.
    if (text.isEmpty()) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}

// Called after a drag, double click or triple click. Empty text is not published, so the previous
// primary selection stays.
void TerminalCanvasWidget::publishPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        return;
    }
    const QString text = selectedText();
    if (!text.isEmpty()) {
        clipboard->setText(text, QClipboard::Selection);
    }
}

// Maps a widget point to a cell, clamped to the grid. It returns a buffer line index by adding the
// first visible line, so a selection stays on its text when the view scrolls.
TerminalCanvasWidget::GridPosition TerminalCanvasWidget::gridPosition(QPointF point) const {
    const int col =
        std::max(std::min(int((point.x() - kHorizontalPadding) / std::max(cellWidth(), 1.0)),
                          m_snapshot.cols() - 1),
                 0);
    const int row =
        std::max(std::min(int((point.y() - kVerticalPadding) / std::max(cellHeight(), 1.0)),
                          m_snapshot.rows() - 1),
                 0);
    return GridPosition{firstVisibleLine() + row, col};
}

// Returns true whenever the program owns the mouse, even if no report is sent, so callers do not
// start a selection. Reports use the on-screen row and column, not buffer lines.
// m_lastReportedCell stores them in GridPosition's fields to suppress repeated motion reports
// within one cell.
bool TerminalCanvasWidget::reportMouse(mouse::Kind kind, int button, const QMouseEvent& event) {
    const ProgramModes modes = programModes();
    // Shift keeps the mouse for selecting text while a program tracks it.
    if (modes.tracking == mouse::Tracking::off || (event.modifiers() & Qt::ShiftModifier)) {
        return false;
    }
    const QPointF point = event.position();
    const int col = std::clamp(int((point.x() - kHorizontalPadding) / std::max(cellWidth(), 1.0)),
                               0, m_snapshot.cols() - 1);
    const int row = std::clamp(int((point.y() - kVerticalPadding) / std::max(cellHeight(), 1.0)), 0,
                               m_snapshot.rows() - 1);
    if (kind == mouse::Kind::motion) {
        if (GridPosition{row, col} == m_lastReportedCell) {
            return true; // reports name cells: motion inside one says nothing new
        }
    }
    m_lastReportedCell = GridPosition{row, col};
    // When encode gives nothing for this mode and kind, nothing is sent, but the event is still
    // taken.
    if (const auto report = mouse::encode(modes.tracking, modes.encoding, kind, button,
                                          event.modifiers(), col, row)) {
        sendInput(*report);
    }
    return true;
}

// Focus and the focus callback come first, so clicking a pane makes it active whatever the click
// does next. A reported press records its button, so only the matching release is reported.
void TerminalCanvasWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (m_view.onFocus) {
        m_view.onFocus();
    }
    const int button = reportButton(event->button());
    if (button >= 0 && reportMouse(mouse::Kind::press, button, *event)) {
        m_reportedButton = button;
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteFromPrimarySelection();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const GridPosition position = gridPosition(event->position());
    // A press soon after a double click on the same line is the third click: the whole line.
    if (m_lastDoubleClick.isValid() &&
        m_lastDoubleClick.elapsed() <= QApplication::doubleClickInterval() &&
        m_lastDoubleClickLine == position.lineIndex) {
        m_lastDoubleClick.invalidate();
        selectLine(position.lineIndex);
        publishPrimarySelection();
        refresh();
        return;
    }
    // Only the start is set. The end follows mouse moves, and a click without a drag leaves
    // selection() empty.
    m_selectionStart = position;
    m_selectionEnd.reset();
    m_selecting = true;
    refresh();
}

void TerminalCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (reportButton(event->button()) >= 0 && programModes().tracking != mouse::Tracking::off &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        // When the program tracks the mouse, the second click of a double click is reported as
        // another press rather than selecting a word.
        mousePressEvent(event); // a program sees every click as a press
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (m_view.onFocus) {
        m_view.onFocus();
    }
    const GridPosition position = gridPosition(event->position());
    selectWord(position.lineIndex, position.col);
    m_selecting = false;
    // Records when and where the double click happened, for the triple-click test in
    // mousePressEvent.
    m_lastDoubleClick.start();
    m_lastDoubleClickLine = position.lineIndex;
    publishPrimarySelection();
    refresh();
}

// Extends left and right from the clicked column while the neighbouring cells are neither blank
// nor tab. In "ls -la", a click on column 4 selects columns 3–5, "-la".
void TerminalCanvasWidget::selectWord(int lineIndex, int col) {
    const TerminalRowView row = m_snapshot.line(lineIndex);
    if (col < 0 || col >= row.size()) {
        return;
    }
    const auto isGap = [&row](int c) {
        const char32_t scalar = displayScalar(row.scalar(c));
        return scalar == U' ' || scalar == U'\t';
    };
    int start = col;
    while (start > 0 && !isGap(start - 1)) {
        --start;
    }
    int end = col;
    while (end + 1 < row.size() && !isGap(end + 1)) {
        ++end;
    }
    m_selectionStart = GridPosition{lineIndex, start};
    m_selectionEnd = GridPosition{lineIndex, end};
}

// An empty row leaves the current selection unchanged.
void TerminalCanvasWidget::selectLine(int lineIndex) {
    const TerminalRowView row = m_snapshot.line(lineIndex);
    if (row.size() == 0) {
        return;
    }
    m_selectionStart = GridPosition{lineIndex, 0};
    m_selectionEnd = GridPosition{lineIndex, row.size() - 1};
}

// Under mouse tracking without Shift, motion is reported with the held button; left takes
// precedence over middle, then right. kNoButton is used for plain motion under any-event tracking.
// Otherwise, only a left-button drag extends the selection.
void TerminalCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    const ProgramModes modes = programModes();
    if (modes.tracking != mouse::Tracking::off && !(event->modifiers() & Qt::ShiftModifier)) {
        int held = mouse::kNoButton;
        if (event->buttons() & Qt::LeftButton) {
            held = mouse::kLeft;
        } else if (event->buttons() & Qt::MiddleButton) {
            held = mouse::kMiddle;
        } else if (event->buttons() & Qt::RightButton) {
            held = mouse::kRight;
        }
        reportMouse(mouse::Kind::motion, held, *event);
        event->accept();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_selectionEnd = gridPosition(event->position());
    refresh();
}

// A release is reported only when its press was reported with the same button. A press that began
// a selection ends it and publishes the text instead.
void TerminalCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int button = reportButton(event->button());
    if (button >= 0 && m_reportedButton == button) {
        m_reportedButton = -1;
        reportMouse(mouse::Kind::release, button, *event);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        publishPrimarySelection();
    }
    QWidget::mouseReleaseEvent(event);
}

// The event is always accepted, so the wheel never scrolls a parent. Pixel deltas give one line
// per max(0.6·cell height, 6) pixels: cells 17 pixels high make 10.2 pixels a line, so 30 pixels
// give 2. Angle deltas collect in m_wheelRemainder until they reach 120 for one notch of 3 lines,
// so two events of 60 give one notch.
void TerminalCanvasWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    int lines = 0;
    if (!event->pixelDelta().isNull()) {
        lines = int(event->pixelDelta().y() / std::max(cellHeight() * 0.6, 6.0));
    } else {
        // 120 eighths of a degree make one notch; fine-grained wheels add up to whole notches.
        m_wheelRemainder += event->angleDelta().y();
        const int notches = m_wheelRemainder / 120;
        m_wheelRemainder -= notches * 120;
        lines = notches * kLinesPerNotch;
    }
    if (lines == 0) {
        return;
    }
    const ProgramModes modes = programModes();
    if (modes.tracking != mouse::Tracking::off && !(event->modifiers() & Qt::ShiftModifier)) {
        const QPointF point = event->position();
        const int col =
            std::clamp(int((point.x() - kHorizontalPadding) / std::max(cellWidth(), 1.0)), 0,
                       m_snapshot.cols() - 1);
        const int row =
            std::clamp(int((point.y() - kVerticalPadding) / std::max(cellHeight(), 1.0)), 0,
                       m_snapshot.rows() - 1);
        // One wheel report per notch, at least one, so 7 lines from a touchpad send 2 reports.
        const int notches = std::max(std::abs(lines) / kLinesPerNotch, 1);
        for (int i = 0; i < notches; ++i) {
            if (const auto report =
                    mouse::encode(modes.tracking, modes.encoding, mouse::Kind::press,
                                  lines > 0 ? mouse::kWheelUp : mouse::kWheelDown,
                                  event->modifiers(), col, row)) {
                sendInput(*report);
            }
        }
        return;
    }
    if (m_snapshot.isAlternateScreen()) {
        // Full-screen programs without mouse tracking (less, man) scroll with the cursor keys.
        if (modes.alternateScroll) {
            const bool application = m_snapshot.applicationCursorKeys();
            const std::string key = lines > 0 ? (application ? "\x1bOA" : "\x1b[A")
                                              : (application ? "\x1bOB" : "\x1b[B");
            std::string keys;
            for (int i = 0; i < std::abs(lines); ++i) {
                keys += key;
            }
            sendInput(keys);
        }
        return;
    }
    // Positive lines scroll back into the scrollback; the offset stays within 0…scrollbackRows().
    const int offset = std::min(std::max(m_scrollOffsetLines + lines, 0), scrollbackRows());
    if (offset != m_scrollOffsetLines) {
        m_scrollOffsetLines = offset;
        refresh();
    }
}

// ---- Size, placement and focus -----------------------------------------------------------------

std::optional<std::pair<int, int>> TerminalCanvasWidget::gridSizeFor(double width, double height,
                                                                     double cellWidth,
                                                                     double cellHeight) {
    // Areas of 40 pixels or less in either direction give no size. Otherwise 20 pixels of width
    // and 16 of height are taken off, and the result is at least 10 columns and 2 rows. An 820×416
    // area with 8×17 cells gives floor(800/8) = 100 columns and floor(400/17) = 23 rows.
    if (width <= 40 || height <= 40) {
        return std::nullopt;
    }
    const int cols = std::max(int(std::floor((width - 20) / std::max(cellWidth, 1.0))), 10);
    const int rows = std::max(int(std::floor((height - 16) / std::max(cellHeight, 1.0))), 2);
    return std::pair{rows, cols};
}

// The size is reported only when it differs from the last one sent, so repeated resizes within one
// cell send nothing.
void TerminalCanvasWidget::reportResizeIfNeeded() {
    const auto size = gridSizeFor(width(), height(), cellWidth(), cellHeight());
    if (!size || (size->first == m_lastReportedRows && size->second == m_lastReportedCols)) {
        return;
    }
    m_lastReportedRows = size->first;
    m_lastReportedCols = size->second;
    if (m_view.onResize) {
        m_view.onResize(size->first, size->second);
    }
}

void TerminalCanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The image is resized before the grid size is reported, so the next frame is drawn at the new
    // size.
    m_renderer.setSize(size(), devicePixelRatioF());
    reportResizeIfNeeded();
}

void TerminalCanvasWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The blink timer exists only while the widget is shown; hideEvent deletes it, so hidden panes
    // do not keep waking up.
    if (!m_blinkTimer) {
        m_blinkTimer = new QTimer(this);
        m_blinkTimer->setInterval(kBlinkIntervalMs);
        connect(m_blinkTimer, &QTimer::timeout, this, [this] {
            if (hasFocus()) {
                m_cursorBlinkOn = !m_cursorBlinkOn;
                refresh();
            }
        });
    }
    m_blinkTimer->start();
    if (m_view.isFocused && !hasFocus()) {
        // Focus is requested on the next turn of the event loop, after the show has finished. The
        // conditions are checked again at that point, since focus may have moved in between.
        QTimer::singleShot(0, this, [this] {
            if (m_view.isFocused && !hasFocus() && !isTextEditor(QApplication::focusWidget())) {
                setFocus(Qt::OtherFocusReason);
            }
        });
    }
    reportResizeIfNeeded();
}

void TerminalCanvasWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    delete m_blinkTimer;
    m_blinkTimer = nullptr;
}

void TerminalCanvasWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Sends the focus-in report only if the program asked for focus events. The focus callback
    // then tells the owner that this pane became active.
    if (programModes().focusReports) {
        sendInput("\x1b[I");
    }
    m_cursorBlinkOn = true;
    if (m_view.onFocus) {
        m_view.onFocus();
    }
    refresh();
}

void TerminalCanvasWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (programModes().focusReports) {
        sendInput("\x1b[O");
    }
    // Repaints so the cursor switches to its unfocused form.
    refresh();
}

} // namespace vornterm

// The terminal canvas: drawing and input.
#include "app/ui/TerminalCanvasWidget.h"

#include "app/ui/TerminalCanvasColors.h"
#include "app/ui/TerminalKeyTranslator.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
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

namespace {

constexpr double kFontSizeTolerance = 0.05;
constexpr const char* kPreferredFamilies[] = {"GeistMono-Regular", "Geist Mono", "SFMono-Regular",
                                              "Menlo-Regular"};

// A font with a trait added; Qt falls back to a synthesised face when the family has none.
QFont derived(const QFont& base, bool bold, bool italic) {
    QFont font = base;
    if (bold) {
        font.setWeight(QFont::Bold);
    }
    if (italic) {
        font.setItalic(true);
    }
    return font;
}

bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

char32_t displayScalar(char32_t scalar) {
    return scalar == 0 ? U' ' : scalar;
}

} // namespace

TerminalCanvasWidget::TerminalCanvasWidget(QWidget* parent)
    : QWidget(parent)
    , m_snapshot(ANSITerminalEmulator(28, 100, 5000).snapshot()) {
    m_view.paneID = TermUUID::generate();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMouseTracking(false);
    rebuildFonts();
    setCapsLockReader({});
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { update(); });
}

TerminalCanvasWidget::~TerminalCanvasWidget() = default;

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
    const int pixels = std::max(1, int(std::lround(fontSize)));
    const QStringList families = QFontDatabase::families();
    for (const char* name : kPreferredFamilies) {
        if (families.contains(QString::fromUtf8(name))) {
            QFont font(QString::fromUtf8(name));
            font.setPixelSize(pixels);
            font.setStyleHint(QFont::Monospace);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

void TerminalCanvasWidget::rebuildFonts() {
    m_regularFont = regularFontFor(m_view.fontSize);
    m_boldFont = derived(m_regularFont, true, false);
    m_italicFont = derived(m_regularFont, false, true);
    m_boldItalicFont = derived(m_boldFont, false, true);
    // Every face with and without underline, so that runs never build fonts while drawing.
    const QFont* faces[] = {&m_regularFont, &m_boldFont, &m_italicFont, &m_boldItalicFont};
    for (std::size_t face = 0; face < 4; ++face) {
        m_runFonts[face * 2] = *faces[face];
        m_runFonts[face * 2 + 1] = *faces[face];
        m_runFonts[face * 2 + 1].setUnderline(true);
    }
    const QFontMetricsF metrics(m_regularFont);
    m_ascent = metrics.ascent();
    m_cellWidth =
        std::max(std::ceil(metrics.horizontalAdvance(QStringLiteral("W")) * 10) / 10, 6.0);
    m_cellHeight =
        std::max(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading() + 3), 13.0);
}

void TerminalCanvasWidget::apply(const TerminalCanvasView& view) {
    m_view.onInput = view.onInput;
    m_view.onResize = view.onResize;
    m_view.onFocus = view.onFocus;
    m_view.onClear = view.onClear;
    m_view.onZoom = view.onZoom;
    m_view.onResetZoom = view.onResetZoom;

    bool changed = false;
    if (view.paneID != m_view.paneID) {
        m_view.paneID = view.paneID;
        m_scrollOffsetLines = 0;
        m_selectionStart.reset();
        m_selectionEnd.reset();
        m_lastReportedRows = 0;
        m_lastReportedCols = 0;
        changed = true;
    }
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
        if (m_view.isFocused && isVisible() && !hasFocus() &&
            !isTextEditor(QApplication::focusWidget())) {
            setFocus(Qt::OtherFocusReason);
        }
    }
    if (view.searchMatches != m_view.searchMatches ||
        view.activeSearchMatchIndex != m_view.activeSearchMatchIndex) {
        m_view.searchMatches = view.searchMatches;
        m_view.activeSearchMatchIndex = view.activeSearchMatchIndex;
        scrollToActiveSearchMatchIfNeeded();
        changed = true;
    }
    if (changed) {
        update();
    }
    if (view.snapshot.revision() != m_lastSnapshotRevision) {
        m_snapshot = view.snapshot;
        m_lastSnapshotRevision = view.snapshot.revision();
        m_scrollOffsetLines =
            m_snapshot.isAlternateScreen() ? 0 : std::min(m_scrollOffsetLines, scrollbackRows());
        if (!changed) {
            scheduleOutputFrame();
        }
    }
}

int TerminalCanvasWidget::frameIntervalMs() const {
    const QScreen* shownOn = screen();
    const double rate = shownOn && shownOn->refreshRate() > 1 ? shownOn->refreshRate() : 60;
    return std::clamp(int(std::floor(1000 / rate)), 4, 33);
}

void TerminalCanvasWidget::scheduleOutputFrame() {
    if (m_frameTimer->isActive()) {
        return; // the frame already due shows this snapshot too
    }
    const int interval = frameIntervalMs();
    const qint64 sinceLastPaint = m_lastPaint.isValid() ? m_lastPaint.elapsed() : interval;
    if (sinceLastPaint >= interval) {
        update(); // a key's echo after a quiet moment shows without delay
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

std::optional<std::pair<TerminalCanvasWidget::GridPosition, TerminalCanvasWidget::GridPosition>>
TerminalCanvasWidget::selection() const {
    if (!m_selectionStart || !m_selectionEnd || *m_selectionStart == *m_selectionEnd) {
        return std::nullopt;
    }
    return std::minmax(*m_selectionStart, *m_selectionEnd);
}

// ---- Drawing ------------------------------------------------------------------------------------

void TerminalCanvasWidget::paintEvent(QPaintEvent* event) {
    m_lastPaint.start();
    QPainter painter(this);
    painter.fillRect(rect(), colors::defaultBackground());

    const int rows = m_snapshot.rows();
    const int total = m_snapshot.totalLineCount();
    const int maxOffset = std::max(total - rows, 0);
    const int offset = std::min(std::max(m_scrollOffsetLines, 0), maxOffset);
    const int first = total - rows - offset;
    const auto currentSelection = selection();
    const QRectF dirty = event->rect();

    for (int i = 0; i < rows; ++i) {
        const double y = kVerticalPadding + i * m_cellHeight;
        if (y + m_cellHeight < dirty.top() || y > dirty.bottom() + 1) {
            continue;
        }
        drawRow(painter, m_snapshot.line(first + i), first + i, y, currentSelection);
    }
    if (offset > 0) {
        drawScrollIndicator(painter, offset, maxOffset);
    } else if (m_snapshot.cursorVisible()) {
        drawCursor(painter);
    }
}

void TerminalCanvasWidget::drawRow(
    QPainter& painter, TerminalRowView row, int lineIndex, double y,
    const std::optional<std::pair<GridPosition, GridPosition>>& currentSelection) {
    const int n = row.size();
    const auto left = [this](int col) { return kHorizontalPadding + col * m_cellWidth; };

    // 1. Backgrounds, one rectangle per run of equal colour.
    for (int col = 0; col < n;) {
        const std::optional<QColor> color = colors::resolveBackground(row.attributes(col));
        int end = col + 1;
        while (end < n && colors::resolveBackground(row.attributes(end)) == color) {
            ++end;
        }
        if (color) {
            painter.fillRect(
                QRectF(left(col), y, (end - col) * m_cellWidth + 0.5, m_cellHeight + 0.5), *color);
        }
        col = end;
    }

    // 2. Search hits.
    for (std::size_t k = 0; k < m_view.searchMatches.size(); ++k) {
        const TerminalSearchMatch& match = m_view.searchMatches[k];
        if (match.lineIndex != lineIndex) {
            continue;
        }
        painter.fillRect(
            QRectF(left(match.columnStart), y, match.length * m_cellWidth, m_cellHeight),
            int(k) == m_view.activeSearchMatchIndex ? colors::activeSearchMatch()
                                                    : colors::searchMatch());
    }

    // 3. Selection.
    if (currentSelection && currentSelection->first.lineIndex <= lineIndex &&
        lineIndex <= currentSelection->second.lineIndex) {
        const int from =
            lineIndex == currentSelection->first.lineIndex ? currentSelection->first.col : 0;
        const int to = lineIndex == currentSelection->second.lineIndex
                           ? std::min(currentSelection->second.col, n - 1)
                           : n - 1;
        if (to >= from) {
            painter.fillRect(QRectF(left(from), y, (to - from + 1) * m_cellWidth, m_cellHeight),
                             colors::selection());
        }
    }

    // 4. Text, one string per run of equal attributes; trailing blanks are never drawn.
    int last = n;
    while (last > 0 && displayScalar(row.scalar(last - 1)) == U' ' &&
           !row.attributes(last - 1).underline) {
        --last;
    }
    std::u32string runText;
    for (int col = 0; col < last;) {
        const TerminalCellAttributes& attributes = row.attributes(col);
        int end = col + 1;
        while (end < last && row.attributes(end) == attributes) {
            ++end;
        }
        runText.clear();
        bool onlySpaces = true;
        for (int c = col; c < end; ++c) {
            const char32_t scalar = displayScalar(row.scalar(c));
            onlySpaces = onlySpaces && scalar == U' ';
            runText.push_back(scalar);
        }
        if (!onlySpaces || attributes.underline) {
            const int face = (attributes.bold ? 1 : 0) + (attributes.italic ? 2 : 0);
            painter.setFont(m_runFonts[std::size_t(face * 2 + (attributes.underline ? 1 : 0))]);
            painter.setPen(colors::resolveForeground(attributes));
            painter.drawText(QPointF(left(col), y + 1 + m_ascent),
                             QString::fromUcs4(runText.data(), qsizetype(runText.size())));
        }
        col = end;
    }
}

void TerminalCanvasWidget::drawCursor(QPainter& painter) {
    const bool focused = hasFocus();
    const bool on = focused && m_cursorBlinkOn;
    QColor color = m_view.isBroadcastActive ? colors::cursorBroadcast() : colors::cursorIndigo();
    const double x = kHorizontalPadding + m_snapshot.cursorCol() * m_cellWidth;
    const double y = kVerticalPadding + m_snapshot.cursorRow() * m_cellHeight;

    const auto withAlpha = [&color](double alpha) {
        QColor c = color;
        c.setAlphaF(float(alpha));
        return c;
    };
    switch (m_view.cursorStyle) {
    case TerminalCursorStyle::block:
        if (on) {
            painter.fillRect(QRectF(x, y, m_cellWidth, m_cellHeight), color);
            const TerminalGridView grid = m_snapshot.grid();
            const int row = m_snapshot.cursorRow();
            const int col = m_snapshot.cursorCol();
            if (row >= 0 && row < grid.size() && col >= 0 && col < grid[row].size()) {
                const char32_t scalar = displayScalar(grid[row].scalar(col));
                if (scalar != U' ') {
                    painter.setFont(m_regularFont);
                    painter.setPen(colors::defaultBackground());
                    painter.drawText(QPointF(x, y + 1 + m_ascent), QString::fromUcs4(&scalar, 1));
                }
            }
        } else {
            QPen pen(withAlpha(0.75));
            pen.setWidthF(1.2);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(x + 0.6, y + 0.6, m_cellWidth - 1.2, m_cellHeight - 1.2));
        }
        break;
    case TerminalCursorStyle::bar:
    case TerminalCursorStyle::underline: {
        if (focused && !on) {
            break;
        }
        const QColor fill = withAlpha(on ? 0.95 : 0.45);
        if (m_view.cursorStyle == TerminalCursorStyle::bar) {
            painter.fillRect(QRectF(x, y + 1, 2, m_cellHeight - 2), fill);
        } else {
            painter.fillRect(QRectF(x, y + m_cellHeight - 2.5, m_cellWidth, 2.2), fill);
        }
        break;
    }
    }
}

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
            m_scrollOffsetLines = 0;
            m_selectionStart.reset();
            m_selectionEnd.reset();
            update();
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
        const int page = std::max(m_snapshot.rows() - 2, 1);
        m_scrollOffsetLines = event->key() == Qt::Key_PageUp
                                  ? std::min(m_scrollOffsetLines + page, scrollbackRows())
                                  : std::max(m_scrollOffsetLines - page, 0);
        update();
        event->accept();
        return;
    }
    const auto text = TerminalKeyTranslator::translate(
        event->key(), event->modifiers(), event->text(), m_snapshot.applicationCursorKeys());
    if (!text) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_scrollOffsetLines != 0) {
        m_scrollOffsetLines = 0;
    }
    m_selectionStart.reset();
    m_selectionEnd.reset();
    m_cursorBlinkOn = true;
    update();
    sendInput(*text);
    event->accept();
}

bool TerminalCanvasWidget::focusNextPrevChild(bool) {
    return false; // Tab and Shift+Tab belong to the terminal
}

void TerminalCanvasWidget::sendInput(const std::string& text) {
    if (m_view.onInput) {
        m_view.onInput(text);
    }
}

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

void TerminalCanvasWidget::pasteFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty()) {
        return;
    }
    sendInput(pastePayload(text, m_snapshot.bracketedPasteMode()));
}

bool TerminalCanvasWidget::copySelectionToClipboard() {
    const auto range = selection();
    if (!range) {
        return false;
    }
    const auto [start, end] = *range;
    std::u32string text;
    for (int line = start.lineIndex; line <= end.lineIndex; ++line) {
        if (line != start.lineIndex) {
            text.push_back(U'\n');
        }
        const TerminalRowView row = m_snapshot.line(line);
        const int lastIndex = row.size() - 1;
        const int from = line == start.lineIndex ? std::max(start.col, 0) : 0;
        const int to = line == end.lineIndex && end.col < lastIndex ? end.col : lastIndex;
        if (to < from || from >= row.size()) {
            continue;
        }
        std::u32string lineText;
        for (int c = from; c <= to; ++c) {
            lineText.push_back(displayScalar(row.scalar(c)));
        }
        while (!lineText.empty() && lineText.back() == U' ') {
            lineText.pop_back();
        }
        text += lineText;
    }
    if (text.empty()) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromUcs4(text.data(), qsizetype(text.size())),
                       QClipboard::Clipboard);
    return true;
}

TerminalCanvasWidget::GridPosition TerminalCanvasWidget::gridPosition(QPointF point) const {
    const int col =
        std::max(std::min(int((point.x() - kHorizontalPadding) / std::max(m_cellWidth, 1.0)),
                          m_snapshot.cols() - 1),
                 0);
    const int row =
        std::max(std::min(int((point.y() - kVerticalPadding) / std::max(m_cellHeight, 1.0)),
                          m_snapshot.rows() - 1),
                 0);
    return GridPosition{firstVisibleLine() + row, col};
}

void TerminalCanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (m_view.onFocus) {
        m_view.onFocus();
    }
    m_selectionStart = gridPosition(event->position());
    m_selectionEnd.reset();
    update();
}

void TerminalCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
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
    update();
}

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

void TerminalCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_selectionEnd = gridPosition(event->position());
    update();
}

void TerminalCanvasWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (m_snapshot.isAlternateScreen()) {
        return;
    }
    int lines = 0;
    if (!event->pixelDelta().isNull()) {
        lines = int(event->pixelDelta().y() / std::max(m_cellHeight * 0.6, 6.0));
    } else {
        // 120 eighths of a degree make one notch; fine-grained wheels add up to whole notches.
        m_wheelRemainder += event->angleDelta().y();
        const int notches = m_wheelRemainder / 120;
        m_wheelRemainder -= notches * 120;
        lines = notches * 3;
    }
    if (lines == 0) {
        return;
    }
    const int offset = std::min(std::max(m_scrollOffsetLines + lines, 0), scrollbackRows());
    if (offset != m_scrollOffsetLines) {
        m_scrollOffsetLines = offset;
        update();
    }
}

// ---- Size, placement and focus -----------------------------------------------------------------

std::optional<std::pair<int, int>> TerminalCanvasWidget::gridSizeFor(double width, double height,
                                                                     double cellWidth,
                                                                     double cellHeight) {
    if (width <= 40 || height <= 40) {
        return std::nullopt;
    }
    const int cols = std::max(int(std::floor((width - 20) / std::max(cellWidth, 1.0))), 10);
    const int rows = std::max(int(std::floor((height - 16) / std::max(cellHeight, 1.0))), 2);
    return std::pair{rows, cols};
}

void TerminalCanvasWidget::reportResizeIfNeeded() {
    const auto size = gridSizeFor(width(), height(), m_cellWidth, m_cellHeight);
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
    reportResizeIfNeeded();
}

void TerminalCanvasWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_blinkTimer) {
        m_blinkTimer = new QTimer(this);
        m_blinkTimer->setInterval(kBlinkIntervalMs);
        connect(m_blinkTimer, &QTimer::timeout, this, [this] {
            if (hasFocus()) {
                m_cursorBlinkOn = !m_cursorBlinkOn;
                update();
            }
        });
    }
    m_blinkTimer->start();
    if (m_view.isFocused && !hasFocus()) {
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
    m_cursorBlinkOn = true;
    if (m_view.onFocus) {
        m_view.onFocus();
    }
    update();
}

void TerminalCanvasWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace vornterm

// Small widgets of the sidebar.
#include "app/ui/sidebar/TermSidebarWidgets.h"

#include "app/ui/TermSymbolIcons.h"
#include "app/ui/theme/TermTheme.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace vornterm {

namespace {
// Vertical gap between cards. A row's pitch is the card height plus this gap, e.g. 56 + 8 = 64
// pixels.
constexpr int kCardSpacing = 8;
// Marks a pooled card that currently shows no row; no real row index can reach this value.
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();
} // namespace

TermElidedLabel::TermElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // An Ignored horizontal policy lets layouts give the label less width than its text needs,
    // which is what makes elision happen instead of the card growing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Each character in the Unicode categories Cc, Zl or Zp becomes a space, one for one, so the
// length is kept; "a\nb" becomes "a b", and tabs become spaces too.
QString TermElidedLabel::singleLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            c = QLatin1Char(' ');
        }
    }
    return line;
}

void TermElidedLabel::setFullText(const QString& text) {
    // Skips work when the text is unchanged. The m_singleLine check still lets the first call
    // through, since both strings start out null and an empty text would otherwise compare equal
    // and never be processed.
    if (text == m_fullText && !m_singleLine.isNull()) {
        return;
    }
    m_fullText = text;
    m_singleLine = singleLine(text);
    elide();
}

QSize TermElidedLabel::minimumSizeHint() const {
    // A minimum width of 0 lets the label shrink to nothing; the height is one line of the current
    // font.
    return {0, fontMetrics().height()};
}

QSize TermElidedLabel::sizeHint() const {
    // Asks for the width of the whole line, capped at 240 pixels, so a long name never pushes its
    // card wider.
    return {std::min(fontMetrics().horizontalAdvance(m_singleLine), 240), fontMetrics().height()};
}

void TermElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void TermElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font or style changes the metrics, so the elided text must be measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        elide();
    }
}

void TermElidedLabel::elide() {
    // Very long texts are cut before measuring; no card shows more than a line of them anyway.
    const QString source = m_singleLine.size() > 512 ? m_singleLine.left(512) : m_singleLine;
    // Clamped at 0 so a label squeezed smaller than its margins still passes a valid width.
    const int available = std::max(contentsRect().width(), 0);
    // Only the displayed text is elided. m_fullText keeps the original, so a wider label elides
    // from the full text again rather than from the already cut string.
    QLabel::setText(fontMetrics().elidedText(source, Qt::ElideRight, available));
}

TermStatusDot::TermStatusDot(int diameter, QWidget* parent)
    : QWidget(parent) {
    // The diameter fixes both width and height, so the circle drawn in paintEvent is never
    // stretched.
    setFixedSize(diameter, diameter);
}

void TermStatusDot::setColor(const QColor& color) {
    // Repaints only when the colour really changes, so repeated binds with the same state cost
    // nothing.
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void TermStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Fills the whole widget rect; with the pen off, no outline is added around the circle.
    painter.drawEllipse(rect());
}

TermSearchField::TermSearchField(QWidget* parent)
    : QLineEdit(parent) {
    const QIcon glass = TermSymbolIcons::icon("magnifyingglass");
    // The magnifying glass is optional: if the icon set has no such symbol, the field shows none.
    if (!glass.isNull()) {
        addAction(glass, QLineEdit::LeadingPosition);
    }
    QIcon clearIcon = TermSymbolIcons::icon("xmark.circle.fill");
    // Falls back to a plain "xmark" symbol when the filled circle variant is missing.
    if (clearIcon.isNull()) {
        clearIcon = TermSymbolIcons::icon("xmark");
    }
    m_clear = addAction(clearIcon, QLineEdit::TrailingPosition);
    // Hidden at first; the textChanged handler below shows it only while the field holds text.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        clear();
        // clear() does not emit textEdited: say it, as a user's edit would.
        Q_EMIT textEdited(QString());
    });
    // textChanged fires for programmatic changes as well as typing, so the clear button follows
    // every way the text can change, including clear() above.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
}

TermVirtualCardList::TermVirtualCardList(Factory factory, Binder binder, QWidget* parent)
    : QScrollArea(parent)
    , m_factory(std::move(factory))
    , m_binder(std::move(binder)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not resizable, because layoutCards sets the content size itself from the row count and the
    // pitch.
    setWidgetResizable(false);
    m_content = new QWidget();
    setWidget(m_content);
    // One card measured once gives every row's height.
    QWidget* probe = m_factory(m_content);
    m_rowHeight = std::max(probe->sizeHint().height(), 24);
    probe->hide();
    m_pool.push_back(probe);
    m_rows.push_back(kNoRow);
    // Scrolling only moves which rows are in view, so cards are rebound only when they take a new
    // row.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCards(false); });
    // Watching the viewport catches resizes that come from the scroll bar appearing or going,
    // which change the viewport but not this widget.
    viewport()->installEventFilter(this);
}

void TermVirtualCardList::setCount(std::size_t count) {
    m_count = count;
    layoutCards(true);
}

void TermVirtualCardList::rebind() {
    layoutCards(true);
}

std::vector<std::pair<std::size_t, QWidget*>> TermVirtualCardList::visibleCards() const {
    std::vector<std::pair<std::size_t, QWidget*>> cards;
    // Collects each pooled card that shows a row and sorts the pairs by row, because pool order is
    // assignment order, not screen order.
    for (std::size_t i = 0; i < m_pool.size(); ++i) {
        if (m_rows[i] != kNoRow) {
            cards.emplace_back(m_rows[i], m_pool[i]);
        }
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

void TermVirtualCardList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCards(false);
}

bool TermVirtualCardList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Resize) {
        layoutCards(false);
    }
    return QScrollArea::eventFilter(watched, event);
}

// Keeps cards only for rows in view. Example: row height 56, pitch 64, 100 rows, scroll value 130,
// viewport height 300. The content is 100 * 64 - 8 = 6392 pixels tall, first = 130 / 64 = 2, last
// = min(430 / 64 + 1, 100) = 7, so rows 2 to 6 get cards, at y = 128 up to 384.
void TermVirtualCardList::layoutCards(bool forceBind) {
    const int pitch = m_rowHeight + kCardSpacing;
    const int width = viewport()->width();
    // The last card has no gap below it, hence the subtraction. An empty list still gets a content
    // height of 1.
    const int height = m_count == 0 ? 0 : int(m_count) * pitch - kCardSpacing;
    m_content->resize(width, std::max(height, 1));
    const int top = verticalScrollBar()->value();
    // Treated as at least one row tall, so a list not yet laid out still builds a card, and the
    // probe height is known.
    const int viewHeight = std::max(viewport()->height(), m_rowHeight);
    // Both ends are clamped to m_count, so a scroll position past the end or an emptied list gives
    // an empty range and every card is released.
    const std::size_t first = std::min<std::size_t>(std::size_t(std::max(top, 0) / pitch), m_count);
    const std::size_t last =
        std::min<std::size_t>(std::size_t((std::max(top, 0) + viewHeight) / pitch) + 1, m_count);

    // Cards already showing a row in range keep it; the others take the remaining rows.
    std::vector<bool> covered(last - first, false);
    std::vector<std::size_t> freeSlots;
    for (std::size_t i = 0; i < m_pool.size(); ++i) {
        if (m_rows[i] != kNoRow && m_rows[i] >= first && m_rows[i] < last) {
            covered[m_rows[i] - first] = true;
        } else {
            freeSlots.push_back(i);
        }
    }
    std::size_t nextFree = 0;
    for (std::size_t row = first; row < last; ++row) {
        if (covered[row - first]) {
            continue;
        }
        std::size_t slot;
        if (nextFree < freeSlots.size()) {
            slot = freeSlots[nextFree++];
        } else {
            // The pool grows only when no free card is left; nothing here ever deletes a card, so
            // the pool is as large as the most rows ever in view at once.
            m_pool.push_back(m_factory(m_content));
            m_rows.push_back(kNoRow);
            slot = m_pool.size() - 1;
        }
        m_rows[slot] = row;
        m_binder(m_pool[slot], row);
    }
    // Free cards left over after every row in range has a card are unassigned and hidden, not
    // destroyed, so scrolling back reuses them.
    for (; nextFree < freeSlots.size(); ++nextFree) {
        const std::size_t slot = freeSlots[nextFree];
        m_rows[slot] = kNoRow;
        m_pool[slot]->hide();
    }
    for (std::size_t i = 0; i < m_pool.size(); ++i) {
        if (m_rows[i] == kNoRow) {
            continue;
        }
        // Cards that just took a new row were already bound above; with forceBind, cards that kept
        // their row are bound again too, so changed content or a new count shows without
        // scrolling.
        if (forceBind && !covered.empty() && covered[m_rows[i] - first]) {
            m_binder(m_pool[i], m_rows[i]);
        }
        // Each card is placed at its row's offset in the content widget and spans the viewport
        // width.
        m_pool[i]->setGeometry(0, int(m_rows[i]) * pitch, width, m_rowHeight);
        m_pool[i]->show();
    }
}

} // namespace vornterm

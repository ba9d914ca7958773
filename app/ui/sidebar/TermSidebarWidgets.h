// Small widgets of the sidebar: a label that elides one line of any text, a status dot, a
// search field with its clear button, and a card list that only builds the cards in view.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <functional>
#include <vector>

class QAction;

namespace vornterm {

// One line of text elided at the right to the label's width. Line breaks and control characters
// are drawn as spaces, so a name of any content keeps its card's layout.
class TermElidedLabel : public QLabel {
public:
    explicit TermElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The text with control characters and line breaks replaced by spaces.
    static QString singleLine(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString m_fullText;
    QString m_singleLine;
};

// A filled circle of a fixed size.
class TermStatusDot : public QWidget {
public:
    explicit TermStatusDot(int diameter = 8, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// A plain text field with a magnifying glass and, only while it holds text, a clear button.
class TermSearchField : public QLineEdit {
public:
    explicit TermSearchField(QWidget* parent = nullptr);
    QAction* clearAction() const { return m_clear; }

private:
    QAction* m_clear = nullptr;
};

// A vertical list of equally tall cards that builds only the cards in view and rebinds them to
// rows as the list scrolls, so thousands of entries cost what a screenful costs.
class TermVirtualCardList : public QScrollArea {
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;
    using Binder = std::function<void(QWidget* card, std::size_t row)>;

    TermVirtualCardList(Factory factory, Binder binder, QWidget* parent = nullptr);

    // Sets the number of rows and rebinds every card in view.
    void setCount(std::size_t count);
    std::size_t count() const { return m_count; }
    // Rebinds the cards in view to their rows (their content changed).
    void rebind();
    // The cards in view with their rows, top to bottom.
    std::vector<std::pair<std::size_t, QWidget*>> visibleCards() const;
    int rowHeight() const { return m_rowHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCards(bool forceBind);

    Factory m_factory;
    Binder m_binder;
    QWidget* m_content = nullptr;
    std::size_t m_count = 0;
    int m_rowHeight = 0;
    std::vector<QWidget*> m_pool;
    // The row each pooled card shows; SIZE_MAX for none.
    std::vector<std::size_t> m_rows;
};

} // namespace vornterm

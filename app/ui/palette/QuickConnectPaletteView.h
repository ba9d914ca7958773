// The quick-connect palette: a search panel laid over the whole studio while the model presents
// it, listing the typed destination, a new shell, and the matching hosts, tunnels and snippets.
#pragma once

#include "app/studio/QuickConnectPaletteState.h"
#include "app/studio/TermStudioViewModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vornterm {

class QuickConnectPaletteRow;

class QuickConnectPaletteView : public QWidget {
public:
    static constexpr int kPanelWidth = 560;
    static constexpr int kListMaximumHeight = 380;
    static constexpr int kFadeMilliseconds = 140;

    // Covers `parent` and follows its size; hidden until the model presents the palette.
    QuickConnectPaletteView(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    ~QuickConnectPaletteView() override;

    QLineEdit* searchField() const { return m_search; }
    QToolButton* closeButton() const { return m_close; }
    const QuickConnectPaletteState& state() const { return m_state; }
    const QuickConnectPaletteState::Listing& listing() const { return m_listing; }
    // The row Return acts on, or -1 when none.
    int highlightedRow() const { return m_highlighted; }
    // The widget of a listed row (in listing().rows order).
    QuickConnectPaletteRow* rowWidget(int row) const;

    // Moves the highlight by `delta` rows (Up = -1, Down = +1), wrapping at the ends.
    void moveHighlight(int delta);
    // Return: the highlighted row once the user has moved it, else the primary match.
    void submit();
    void activateRow(int row);
    void sftpRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanel();
    void presentationChanged();
    void refresh();
    void retranslate();
    void setHighlighted(int row, bool byUser);
    int primaryRow() const;

    std::shared_ptr<TermStudioViewModel> m_model;
    TermObserverID m_observer = 0;
    QuickConnectPaletteState m_state;
    QuickConnectPaletteState::Listing m_listing;

    QWidget* m_panel = nullptr;
    QLabel* m_bolt = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QuickConnectPaletteRow* m_directRow = nullptr;
    QuickConnectPaletteRow* m_shellRow = nullptr;
    QLabel* m_hostHeader = nullptr;
    QLabel* m_tunnelHeader = nullptr;
    QLabel* m_snippetHeader = nullptr;
    std::vector<QuickConnectPaletteRow*> m_hostRows;
    std::vector<QuickConnectPaletteRow*> m_tunnelRows;
    std::vector<QuickConnectPaletteRow*> m_snippetRows;
    // Widgets in listing order.
    std::vector<QuickConnectPaletteRow*> m_rowWidgets;
    int m_highlighted = -1;
    bool m_userMoved = false;
    QPropertyAnimation* m_fade = nullptr;
    QPointer<QWidget> m_previousFocus;
};

// One actionable row: symbol, title, subtitle, badge and, for hosts, the SFTP button.
class QuickConnectPaletteRow : public QWidget {
public:
    explicit QuickConnectPaletteRow(QWidget* parent, bool withSFTPButton);

    void setContent(const QIcon& icon, const QString& title, const QString& subtitle,
                    const QString& badge, const char* badgeRole);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* badgeLabel() const { return m_badge; }
    QToolButton* sftpButton() const { return m_sftp; }

    std::function<void()> onActivate;
    std::function<void()> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_badge = nullptr;
    QToolButton* m_sftp = nullptr;
    bool m_highlighted = false;
};

} // namespace vornterm

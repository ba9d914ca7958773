// The workspace: tab strip with chips and toolbar buttons, broadcast banner, find bar and the
// active tab's panes (one, or two in a splitter), bound to the studio model.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vornterm {

class TerminalPaneContainerWidget;

class TermWorkspaceWidget : public QWidget {
public:
    explicit TermWorkspaceWidget(std::shared_ptr<TermStudioViewModel> model,
                                 QWidget* parent = nullptr);
    ~TermWorkspaceWidget() override;

    // The containers of the active tab, primary first.
    const std::vector<TerminalPaneContainerWidget*>& paneContainers() const { return m_containers; }
    QLineEdit* findField() const { return m_findField; }
    QLabel* findCounter() const { return m_findCounter; }
    QLabel* broadcastText() const { return m_broadcastText; }
    // The chip titles in tab order.
    std::vector<QString> chipTitles() const;
    // Runs pending refreshes now (they otherwise run on the next turn of the event loop).
    void refreshNow();
    // Selects the tab `delta` places after the active one, wrapping at either end.
    void selectAdjacentTab(int delta);
    // Clears the focused pane's screen and empties its search hits.
    void clearFocusedPane();
    // Sets every text of the workspace in the interface language.
    void retranslate();

    QScrollArea* chipScrollArea() const { return m_chipScroll; }
    QToolButton* scrollLeftButton() const { return m_scrollLeft; }
    QToolButton* scrollRightButton() const { return m_scrollRight; }
    QToolButton* clearButton() const { return m_clearButton; }
    QToolButton* newTabButton() const { return m_newTab; }
    const std::vector<QWidget*>& chips() const { return m_chips; }

    // The chip title: the primary pane's title, or both joined by " | " for a split tab.
    static std::string chipTitle(const TerminalWorkspaceTab& tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PaneKey {
        std::optional<TermUUID> primary;
        std::optional<TermUUID> secondary;
        TerminalSplitMode mode = TerminalSplitMode::single;
        friend bool operator==(const PaneKey&, const PaneKey&) = default;
    };

    void buildTabStrip(QVBoxLayout* layout);
    void buildBroadcastBanner(QVBoxLayout* layout);
    void buildFindBar(QVBoxLayout* layout);
    void scheduleRefresh(bool structure);
    void refreshChips();
    void refreshPanes();
    void refreshBanner();
    void refreshFindBar();
    void refreshToolbar();
    void observePanes();
    void clearPaneObservers();
    void refreshScrollArrows();
    void revealActiveChip();

    std::shared_ptr<TermStudioViewModel> m_model;
    TermObserverID m_modelObserver = 0;
    std::vector<std::pair<std::weak_ptr<TerminalPaneSession>, TermObserverID>> m_paneObservers;
    bool m_refreshScheduled = false;
    bool m_structureDirty = true;

    QWidget* m_chipRow = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    std::vector<QWidget*> m_chips;
    QScrollArea* m_chipScroll = nullptr;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
    QToolButton* m_newTab = nullptr;
    QToolButton* m_splitRight = nullptr;
    QToolButton* m_splitDown = nullptr;
    QToolButton* m_findButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QToolButton* m_sftpButton = nullptr;
    QFrame* m_findDivider = nullptr;
    QFrame* m_broadcastBanner = nullptr;
    QLabel* m_broadcastText = nullptr;
    QButtonGroup* m_scopeGroup = nullptr;
    QPushButton* m_disableBroadcast = nullptr;
    QFrame* m_findBar = nullptr;
    QLineEdit* m_findField = nullptr;
    QLabel* m_findCounter = nullptr;
    QWidget* m_paneArea = nullptr;
    QVBoxLayout* m_paneLayout = nullptr;
    QWidget* m_paneContent = nullptr;
    std::optional<PaneKey> m_shownKey;
    std::vector<TerminalPaneContainerWidget*> m_containers;
};

} // namespace vornterm

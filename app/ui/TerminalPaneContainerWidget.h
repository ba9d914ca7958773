// One pane of the workspace: a status header (dot, titles, badge, grid size, Reconnect, SFTP,
// close) above the terminal canvas, framed by its split and broadcast state.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "app/studio/TerminalPaneSession.h"

#include <QFrame>
#include <memory>

class QLabel;
class QToolButton;

namespace vornterm {

class TerminalCanvasWidget;

class TerminalPaneContainerWidget : public QFrame {
public:
    TerminalPaneContainerWidget(std::shared_ptr<TermStudioViewModel> model,
                                std::shared_ptr<TerminalPaneSession> pane, bool isSplit,
                                QWidget* parent = nullptr);
    ~TerminalPaneContainerWidget() override;

    const std::shared_ptr<TerminalPaneSession>& pane() const { return m_pane; }
    TerminalCanvasWidget* canvas() const { return m_canvas; }
    QLabel* broadcastBadge() const { return m_badge; }
    QToolButton* reconnectButton() const { return m_reconnect; }

    // Rebuilds header and canvas record from the model and the pane.
    void refresh();

private:
    void refreshHeader();
    void refreshCanvas();
    void refreshFrame();

    std::weak_ptr<TermStudioViewModel> m_model;
    std::shared_ptr<TerminalPaneSession> m_pane;
    bool m_isSplit;
    TermObserverID m_paneObserver = 0;
    QLabel* m_dot = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_destination = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_gridSize = nullptr;
    QToolButton* m_reconnect = nullptr;
    QToolButton* m_sftp = nullptr;
    QToolButton* m_close = nullptr;
    TerminalCanvasWidget* m_canvas = nullptr;
};

} // namespace vornterm

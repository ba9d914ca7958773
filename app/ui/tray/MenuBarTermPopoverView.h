// The tray popover: counts, a new shell, the palette, the first saved hosts and tunnels, the
// studio and Quit, in a 330-pixel panel that closes on an outside click.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QFrame>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vornterm {

// Holds no state of its own: every label and row is read from the model again on each change.
class MenuBarTermPopoverView : public QFrame {
public:
    static constexpr int kWidth = 330;
    static constexpr int kMargin = 14;
    static constexpr std::size_t kMaxHostRows = 6;
    static constexpr std::size_t kMaxTunnelRows = 3;
    static constexpr int kHostListMaxHeight = 185;

    MenuBarTermPopoverView(std::shared_ptr<TermStudioViewModel> model,
                           std::function<void()> onOpenStudio, QWidget* parent = nullptr);
    ~MenuBarTermPopoverView() override;

    // Asks the application to quit; set by the owner.
    std::function<void()> onQuit;
    // Told whenever the panel closes, for whatever reason.
    std::function<void()> onHidden;

    void refresh();

    QLabel* statusLine() const { return m_status; }
    QLabel* hostCountLabel() const { return m_hostCount; }
    QLabel* emptyHostsLabel() const { return m_emptyHosts; }
    QWidget* tunnelsBlock() const { return m_tunnelsBlock; }
    QPushButton* localShellButton() const { return m_localShell; }
    QPushButton* paletteButton() const { return m_palette; }
    QPushButton* openStudioButton() const { return m_openStudio; }
    QPushButton* quitButton() const { return m_quit; }
    // The rows shown now, top to bottom.
    const std::vector<QWidget*>& hostRows() const { return m_hostRows; }
    const std::vector<QWidget*>& tunnelRows() const { return m_tunnelRows; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QString text(const char* english, const char* turkish) const;
    void rebuildHosts();
    void rebuildTunnels();

    std::shared_ptr<TermStudioViewModel> m_model;
    std::function<void()> m_onOpenStudio;
    TermObserverID m_observer = 0;

    QLabel* m_status = nullptr;
    QLabel* m_hostsHeader = nullptr;
    QLabel* m_hostCount = nullptr;
    QLabel* m_emptyHosts = nullptr;
    QLabel* m_tunnelsHeader = nullptr;
    QScrollArea* m_hostScroll = nullptr;
    QVBoxLayout* m_hostList = nullptr;
    QWidget* m_tunnelsBlock = nullptr;
    QVBoxLayout* m_tunnelList = nullptr;
    QPushButton* m_localShell = nullptr;
    QPushButton* m_palette = nullptr;
    QPushButton* m_openStudio = nullptr;
    QPushButton* m_quit = nullptr;
    std::vector<QWidget*> m_hostRows;
    std::vector<QWidget*> m_tunnelRows;
};

} // namespace vornterm
